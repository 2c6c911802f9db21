// The client side of SASL SCRAM-SHA-1 (RFC 5802) without channel binding:
// builds the client's two messages and checks the server's signature. A
// value type for one login, on the caller's thread.
#pragma once

#include <string>

class ScramSha1
{
public:
    // An empty nonce draws a fresh random one.
    ScramSha1(const std::string& user, const std::string& password, const std::string& nonce = {});

    // "n,,n=<user>,r=<nonce>"
    std::string clientFirst() const;
    // The client's final message for the server's first one; false when
    // that is malformed, does not extend our nonce, or asks for an
    // iteration count out of range.
    bool clientFinal(const std::string& serverFirst, std::string& message);
    // True when the server's final message ("v=...") proves that it knows
    // the password too.
    bool verifyServer(const std::string& serverFinal) const;

    // Bounds on the server's iteration count: below is too weak to send a
    // proof for, above would hold the action thread for too long.
    static constexpr long kMinIterations = 1;
    static constexpr long kMaxIterations = 1000000;

private:
    std::string password_;
    std::string nonce_;
    std::string firstBare_;
    std::string serverSignature_;  // base64, known after clientFinal
};
