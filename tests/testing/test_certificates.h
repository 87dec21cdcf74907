#pragma once
// A throwaway certificate authority and a server certificate it signed, written as PEM files, for
// tests that speak TLS to a local server on 127.0.0.1.
//
//   auto certs = make_test_certificates(folder);
//   // trust certs.ca_file on the client side (SSL_CERT_FILE); serve certs.cert_file + certs.key_file
//
// The server certificate names "127.0.0.1" (an IP address) and "localhost" (a DNS name) as its
// subject alternative names, is valid from a minute ago for a week, and uses a fresh P-256 key.

#include <filesystem>

namespace quorvex::testing {

struct TestCertificates {
  std::filesystem::path ca_file;    // the authority's certificate (PEM)
  std::filesystem::path cert_file;  // the server's certificate (PEM)
  std::filesystem::path key_file;   // the server's private key (PEM, unencrypted)
};

// Writes ca.pem, server.pem and server-key.pem into `folder` (which must exist). Throws
// std::runtime_error when OpenSSL cannot make them.
TestCertificates make_test_certificates(const std::filesystem::path& folder);

}  // namespace quorvex::testing
