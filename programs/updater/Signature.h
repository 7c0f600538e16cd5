#pragma once
// Detached Ed25519 signatures of update archives: "<archive>.sig" holds the 64 signature bytes over the whole
// archive file.
#include <array>
#include <cstdint>
#include <string>

using UpdatePublicKey = std::array<std::uint8_t, 32>;
using UpdateSecretKey = std::array<std::uint8_t, 64>;

// Whether signature (64 bytes) signs data under the key.
bool VerifyUpdateSignature(const std::string& data, const std::string& signature, const UpdatePublicKey& key);
// The 64 signature bytes of data.
std::string SignUpdate(const std::string& data, const UpdateSecretKey& key);
void MakeUpdateKeyPair(UpdatePublicKey& publicKey, UpdateSecretKey& secretKey);

std::string ToHex(const std::uint8_t* bytes, std::size_t size);
// False unless text is exactly 2 * size hex digits.
bool FromHex(const std::string& text, std::uint8_t* bytes, std::size_t size);
