#pragma once
// How the command line makes sure the server on a peer session's port is the app that wrote the session
// before it sends the session's token: a server left from a crash is gone, and whatever listens on its port
// now would be handed the token. The client asks `GET /v1/proof` with a fresh nonce and no token; only the
// app, which holds the token, answers with its proof for that nonce.

#include <string>
#include <string_view>

namespace quorvex {

inline constexpr std::string_view kPeerProofPath = "/v1/proof";
inline constexpr std::string_view kPeerProofNonceHeader = "X-Quorvex-Proof-Nonce";

// A nonce the server answers: 32 to 128 hexadecimal digits.
bool is_peer_proof_nonce(std::string_view nonce);

// The proof of the token for the nonce: HMAC-SHA256 under the token of "quorvex peer proof\n" and the
// nonce, as lower-case hexadecimal digits.
std::string peer_token_proof(std::string_view token, std::string_view nonce);

// A fresh nonce: 64 hexadecimal digits from the system's random source.
std::string new_peer_proof_nonce();

// Whether the texts are equal, taking the same time wherever they differ.
bool peer_proofs_match(std::string_view presented, std::string_view expected);

}  // namespace quorvex
