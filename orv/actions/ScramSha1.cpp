/*
 * Computes the client's side of a SCRAM-SHA-1 login. The constructor fixes the nonce and the bare
 * first message. clientFinal parses the server's first message, derives the salted password and
 * the proof, and keeps the expected server signature, which verifyServer compares with the
 * server's final message. The calls go clientFirst, then clientFinal, then verifyServer.
 */
#include "actions/ScramSha1.h"

#include "common/Cryptography.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>

namespace {

using Bytes = std::string;

// The length of a SHA-1 digest. OpenSSL's sha.h is not included: its SHA1()
// would clash with our SHA1 class.
constexpr int kDigestLength = 20;

Bytes hmac(const Bytes& key, const std::string& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // For SHA-1, len comes back as 20; out is sized for any digest that HMAC may write.
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len);
    return Bytes(reinterpret_cast<char*>(out), len);
}

// "=" and "," in a user name travel as "=3D" and "=2C".
std::string saslName(const std::string& user)
{
    std::string out;
    // For example, "a=b,c" becomes "a=3Db=2Cc".
    for (char c : user) {
        if (c == '=')
            out += "=3D";
        else if (c == ',')
            out += "=2C";
        else
            out += c;
    }
    return out;
}

// The value of "<key>=" among the comma-separated attributes, or false.
bool attribute(const std::string& message, char key, std::string& value)
{
    std::size_t start = 0;
    // Each segment is tested for "<key>=" at its start, and the first match wins; an empty message
    // gives one empty segment and so false.
    while (start <= message.size()) {
        std::size_t end = message.find(',', start);
        if (end == std::string::npos)
            end = message.size();
        if (end - start >= 2 && message[start] == key && message[start + 1] == '=') {
            value = message.substr(start + 2, end - start - 2);
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

ScramSha1::ScramSha1(const std::string& user, const std::string& password, const std::string& nonce)
    : password_(password), nonce_(nonce)
{
    if (nonce_.empty()) {
        unsigned char random[18];
        RAND_bytes(random, sizeof random);
        nonce_ = base64Encode(random, sizeof random);  // 24 printable characters, no ","
    }
    // The bare message, without the "n,," header, is kept because the AuthMessage built in
    // clientFinal starts with it.
    firstBare_ = "n=" + saslName(user) + ",r=" + nonce_;
}

std::string ScramSha1::clientFirst() const
{
    return "n,," + firstBare_;
}

bool ScramSha1::clientFinal(const std::string& serverFirst, std::string& message)
{
    std::string nonce, salt64, count;
    if (!attribute(serverFirst, 'r', nonce) || !attribute(serverFirst, 's', salt64) || !attribute(serverFirst, 'i', count))
        return false;
    // The server's nonce must extend ours and be longer: with ours "abc", "abcXYZ" passes, while
    // "abc" alone fails.
    if (nonce.size() <= nonce_.size() || nonce.compare(0, nonce_.size(), nonce_) != 0)
        return false;
    errno = 0;
    char* end = nullptr;
    const long iterations = std::strtol(count.c_str(), &end, 10);
    // A count such as "4096x", an empty one, or one past long's range (errno ERANGE) is refused
    // before the bounds are applied.
    if (count.empty() || *end != '\0' || errno != 0 || iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    const Bytes salt = base64Decode(salt64);
    if (salt.empty())
        return false;

    unsigned char salted[kDigestLength];
    if (PKCS5_PBKDF2_HMAC_SHA1(password_.data(), static_cast<int>(password_.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                               static_cast<int>(salt.size()), static_cast<int>(iterations), sizeof salted, salted) != 1)
        return false;
    const Bytes saltedPassword(reinterpret_cast<char*>(salted), sizeof salted);
    // The stack copy of the salted password is wiped once saltedPassword holds it.
    OPENSSL_cleanse(salted, sizeof salted);

    const Bytes clientKey = hmac(saltedPassword, "Client Key");
    unsigned char stored[kDigestLength];
    unsigned int storedLength = 0;
    // StoredKey is the SHA-1 of ClientKey; the client signature is the HMAC of StoredKey over
    // AuthMessage.
    if (EVP_Digest(clientKey.data(), clientKey.size(), stored, &storedLength, EVP_sha1(), nullptr) != 1)
        return false;
    const std::string withoutProof = "c=biws,r=" + nonce;
    const std::string authMessage = firstBare_ + "," + serverFirst + "," + withoutProof;
    const Bytes signature = hmac(Bytes(reinterpret_cast<char*>(stored), sizeof stored), authMessage);
    Bytes proof = clientKey;
    // The proof is ClientKey XOR the client signature; both are 20 bytes, so the index stays in
    // range.
    for (std::size_t i = 0; i < proof.size(); ++i)
        proof[i] = static_cast<char>(proof[i] ^ signature[i]);
    // The server signature is the HMAC of ServerKey over AuthMessage, kept in base64 so it
    // compares directly with the "v=" attribute.
    serverSignature_ = base64Encode(hmac(hmac(saltedPassword, "Server Key"), authMessage));
    message = withoutProof + ",p=" + base64Encode(proof);
    return true;
}

bool ScramSha1::verifyServer(const std::string& serverFinal) const
{
    std::string verifier;
    // An empty serverSignature_ means clientFinal has not succeeded, so any final message from the
    // server is refused.
    return !serverSignature_.empty() && attribute(serverFinal, 'v', verifier) && verifier == serverSignature_;
}
