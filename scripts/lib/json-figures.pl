#!/usr/bin/env perl
# Counts, for the files named on the command line, how often JSON is looked up
# by a literal key and which headers carry JSON in a declaration.
#
# A literal subscript is a JSON member named by a text written in the code:
#   x["key"]  x.at("key")  x.value("key", ...)  x.contains("key")  x.erase("key")
#   x.find("key") (with a key that is a name: a search of a text for a word counts too,
#   which the code seldom does)  Json::json_pointer("/a/b") (one per pointer)
# (each also after "->"),
# and a call of a member reader with the key as its second argument, i.e. a
# function whose name ends in "member" (find_member, string_member,
# array_member, non_blank_string_member, member_or_null, string_member_equals,
# ...) or "field_or_empty": find_member(x, "key"). A reader that takes the key
# as a text is the same lookup as the subscript it wraps.
# A header carries JSON in a declaration when a line of it that is not a
# comment or an #include names Json (or Json...) or nlohmann.
#
# Prints one line per file: "<subscripts>\t<1 if a header with JSON else 0>\t<path>".
use strict;
use warnings;

my $call_argument = qr/(?:[^,()"]|\((?:[^()]|\([^()]*\))*\))*/;
for my $path (@ARGV) {
  open(my $in, '<', $path) or die "$path: $!";
  local $/;
  my $text = <$in>;
  close $in;
  # Comments out, texts kept (a "//" inside a text is no comment).
  $text =~ s{("(?:\\.|[^"\\\n])*")|//[^\n]*|/\*.*?\*/}{defined $1 ? $1 : ""}gse;
  my $count = 0;
  $count++ while $text =~ /\[\s*"(?:\\.|[^"\\])*"\s*\]/g;
  $count++ while $text =~ /(?:\.|->)(?:at|value|contains|erase)\(\s*"/g;
  $count++ while $text =~ /(?:\.|->)find\(\s*"[A-Za-z_][A-Za-z0-9_]*"\s*\)/g;
  $count++ while $text =~ /json_pointer\s*(?:\(|\{|\w+\s*\()\s*"/g;
  $count++ while $text =~ /\b\w*(?:member(?:_\w+)?|field_or_empty)\(\s*$call_argument,\s*"/g;
  my $json = 0;
  if ($path =~ /\.h$/) {
    for my $line (split /\n/, $text) {
      next if $line =~ /^\s*#\s*include/;
      if ($line =~ /\bJson\w*\b|\bnlohmann\b/) { $json = 1; last; }
    }
  }
  print "$count\t$json\t$path\n";
}
