// The policy source for a script or style: 'sha256-' + Base64 of its SHA-256,
// worked out independently of the code under test.
#pragma once

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>

inline std::string sha256_source(const std::string& bytes) {
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hash);
    unsigned char text[64];
    const int n = EVP_EncodeBlock(text, hash, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(text), n) + "'";
}
