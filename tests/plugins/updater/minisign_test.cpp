#include "plugins/updater/minisign.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "plugins/updater/minisign_signer.h"
#include "plugins/updater/real_minisign.h"
#include "support/base64.h"

namespace quorvex::plugins::updater {
namespace {

using test::MinisignSigner;
using test::Tampering;

const std::string kPackage = "#!/bin/sh\necho new build\n";

TEST(Minisign, VerifiesBothSignatureForms) {
  MinisignSigner signer;
  for (bool prehashed : {false, true}) {
    Tampering how;
    how.prehashed = prehashed;
    auto verified = verify_minisign_base64(signer.public_key_base64(), signer.signature_base64(kPackage, how), kPackage);
    EXPECT_TRUE(verified.ok()) << (prehashed ? "ED: " : "Ed: ") << (verified.ok() ? "" : verified.error());
  }
}

TEST(Minisign, ReadsTheFilesItsParts) {
  MinisignSigner signer;
  auto key = parse_minisign_public_key(signer.public_key_file());
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key->key_id, signer.key_id());
  Tampering how;
  how.prehashed = false;
  how.trusted_comment = "timestamp:1\tfile:a b";
  auto signature = parse_minisign_signature(signer.signature_file(kPackage, how));
  ASSERT_TRUE(signature.ok()) << signature.error();
  EXPECT_FALSE(signature->prehashed);
  EXPECT_EQ(signature->key_id, signer.key_id());
  EXPECT_EQ(signature->trusted_comment, "timestamp:1\tfile:a b");
}

TEST(Minisign, KeyIdTextIsTheLittleEndianNumber) {
  MinisignKeyId id{0x06, 0xE6, 0x83, 0xA1, 0x15, 0xB1, 0x8D, 0x6D};
  EXPECT_EQ(key_id_text(id), "6D8DB115A183E606");
  // As minisign prints it: no leading zeros.
  EXPECT_EQ(key_id_text({0x63, 0xA0, 0x4D, 0x03, 0x48, 0xEA, 0x8E, 0x09}), "98EEA48034DA063");
  EXPECT_EQ(key_id_text({}), "0");
}

struct RefusalCase {
  const char* name;
  bool prehashed;
  std::string data;             // what is verified (the package was signed as kPackage)
  bool other_key_same_id;       // signed by another key that claims the same id
  bool wrong_key_id;            // the signature names another key id
  bool altered_trusted_comment; // the trusted comment changed after signing
  const char* expected_reason;
};

class MinisignRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MinisignRefusal, RefusesWithAClearReason) {
  const RefusalCase& c = GetParam();
  MinisignSigner signer;
  MinisignSigner other;
  other.set_key_id(signer.key_id());
  Tampering how;
  how.prehashed = c.prehashed;
  const MinisignKeyId stranger{1, 2, 3, 4, 5, 6, 7, 8};
  if (c.wrong_key_id) how.claimed_key_id = &stranger;
  if (c.altered_trusted_comment) how.signed_trusted_comment = "timestamp:0\tfile:original";
  const MinisignSigner& by = c.other_key_same_id ? other : signer;
  auto verified = verify_minisign_base64(signer.public_key_base64(), by.signature_base64(kPackage, how), c.data);
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(verified.error().rfind("signature verification failed", 0), 0u) << verified.error();
  EXPECT_NE(verified.error().find(c.expected_reason), std::string::npos) << verified.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MinisignRefusal,
    ::testing::Values(
        RefusalCase{"TamperedPlain", false, kPackage + " ", false, false, false, "does not match"},
        RefusalCase{"TamperedPrehashed", true, "#!/bin/sh\necho evil build\n", false, false, false, "does not match"},
        RefusalCase{"OtherKeySameId", true, kPackage, true, false, false, "does not match"},
        RefusalCase{"WrongKeyIdPlain", false, kPackage, false, true, false, "key 807060504030201,"},
        RefusalCase{"WrongKeyIdPrehashed", true, kPackage, false, true, false, "key 807060504030201,"},
        RefusalCase{"BadGlobalSignaturePlain", false, kPackage, false, false, true, "trusted comment"},
        RefusalCase{"BadGlobalSignaturePrehashed", true, kPackage, false, false, true, "trusted comment"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
  MinisignSigner signer;
  const std::string good_signature = signer.signature_file(kPackage);
  const std::string key = signer.public_key_base64();
  struct Case {
    const char* name;
    std::string key_b64;
    std::string signature_b64;
  };
  std::string four_lines_missing = good_signature.substr(0, good_signature.rfind('\n', good_signature.size() - 2) + 1);
  std::string bad_algorithm = signer.signature_file(kPackage);
  {
    // Replace the algorithm bytes of the signature line with "Xx".
    std::istringstream lines(good_signature);
    std::string untrusted, sig, trusted, global;
    std::getline(lines, untrusted);
    std::getline(lines, sig);
    std::getline(lines, trusted);
    std::getline(lines, global);
    std::string raw = *base64_decode(sig);
    raw[0] = 'X';
    raw[1] = 'x';
    bad_algorithm = untrusted + "\n" + base64_encode(raw) + "\n" + trusted + "\n" + global + "\n";
  }
  const Case cases[] = {
      {"key not base64", "not base64!", base64_encode(good_signature)},
      {"key line short", base64_encode("untrusted comment: x\n" + base64_encode("Ed1234") + "\n"),
       base64_encode(good_signature)},
      {"signature not base64", key, "%%%"},
      {"signature without global line", key, base64_encode(four_lines_missing)},
      {"unknown algorithm", key, base64_encode(bad_algorithm)},
      {"empty key", "", base64_encode(good_signature)},
  };
  for (const auto& c : cases) {
    auto verified = verify_minisign_base64(c.key_b64, c.signature_b64, kPackage);
    ASSERT_FALSE(verified.ok()) << c.name;
    EXPECT_EQ(verified.error().rfind("signature verification failed", 0), 0u) << c.name << ": " << verified.error();
  }
}

TEST(Minisign, TheCommittedUpdateKeyIsAMinisignPublicKey) {
  std::ifstream in(std::string(QUORVEX_SOURCE_DIR) + "/config/updater.pub");
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  EXPECT_EQ(text.size(), 152u);
  auto file = base64_decode(text);
  ASSERT_TRUE(file);
  auto key = parse_minisign_public_key(*file);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(file->rfind("untrusted comment: minisign public key " + key_id_text(key->key_id), 0), 0u) << *file;
}

// minisign 0.11 itself is the peer: what it signs verifies here with its trusted comment, and the
// tests' signer writes the very bytes it writes, with the same key.
TEST(Minisign, AgreesWithMinisignItself) {
  test::RealMinisign minisign;
  const MinisignSigner signer = MinisignSigner::from_secret_key_file(minisign.secret_key_file());
  EXPECT_EQ(signer.public_key_file(), minisign.public_key_file());
  const std::string public_key = base64_encode(minisign.public_key_file());
  struct Case {
    const char* name;
    std::string comment;
    bool legacy;
  };
  const Case cases[] = {
      {"a release comment", "file:quorvex-0.5.0\tversion:0.5.0", false},
      {"blanks in the comment", "file:quorvex-0.5.0 version:0.5.0 built by ci", false},
      {"the legacy form", "file:quorvex-0.5.0\tversion:0.5.0", true},
  };
  for (const Case& c : cases) {
    const std::string signed_by_minisign = minisign.sign("quorvex-0.5.0", kPackage, c.comment, c.legacy);
    auto verified = verify_minisign_base64(public_key, base64_encode(signed_by_minisign), kPackage);
    ASSERT_TRUE(verified.ok()) << c.name << ": " << verified.error();
    EXPECT_EQ(*verified, c.comment) << c.name;
    EXPECT_FALSE(verify_minisign_base64(public_key, base64_encode(signed_by_minisign), kPackage + "x").ok()) << c.name;

    Tampering how;
    how.prehashed = !c.legacy;
    how.trusted_comment = c.comment;
    EXPECT_EQ(signer.signature_file(kPackage, how), signed_by_minisign) << c.name;
    EXPECT_TRUE(minisign.verifies(kPackage, signer.signature_file(kPackage, how))) << c.name;
  }
  // minisign's own comment when none is given names the file, but no version.
  auto own = verify_minisign_base64(public_key, base64_encode(minisign.sign("quorvex-0.5.0", kPackage, "")), kPackage);
  ASSERT_TRUE(own.ok()) << own.error();
  EXPECT_TRUE(own->starts_with("timestamp:")) << *own;
  EXPECT_TRUE(own->ends_with("\tfile:quorvex-0.5.0\thashed")) << *own;
}

}  // namespace
}  // namespace quorvex::plugins::updater
