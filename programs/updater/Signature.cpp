/*
 * Signs and verifies update data with libsodium's detached signatures and converts raw bytes to
 * and from hex text. Each function that calls the library for keys or signatures first makes sure
 * it is initialised, so callers need no setup call of their own.
 */
#include "Signature.h"

#include <sodium.h>

#include <stdexcept>

namespace {
void ready()
{
    // sodium_init returns 1 when it has already run, so only a negative result is a failure and
    // repeated calls are harmless.
    if (sodium_init() < 0) throw std::runtime_error("the signature library could not start");
}
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool VerifyUpdateSignature(const std::string& data, const std::string& signature, const UpdatePublicKey& key)
{
    ready();
    // The library call takes no signature length and reads crypto_sign_BYTES bytes, so a shorter
    // string would be read past its end.
    if (signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                       key.data()) == 0;
}

std::string SignUpdate(const std::string& data, const UpdateSecretKey& key)
{
    ready();
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.data()), data.size(), key.data());
    return signature;
}

void MakeUpdateKeyPair(UpdatePublicKey& publicKey, UpdateSecretKey& secretKey)
{
    ready();
    crypto_sign_keypair(publicKey.data(), secretKey.data());
}

std::string ToHex(const std::uint8_t* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool FromHex(const std::string& text, std::uint8_t* bytes, std::size_t size)
{
    if (text.size() != 2 * size) return false;
    for (std::size_t i = 0; i < size; ++i) {
        const int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "af" gives 10 * 16 + 15 = 175. Bytes before a bad digit are already written when false
        // is returned.
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}
