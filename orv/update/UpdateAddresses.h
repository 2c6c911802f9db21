// Where the update check looks: the program's numbered texts for the update
// server, its pages and the setup. The maker's addresses are placeholders
// under the product's example domain; ORV_UPDATE_SERVER ("host[:port]")
// replaces their host, so a test or a mirror can stand in.
#pragma once

namespace UpdateAddresses {

inline constexpr const char* kVersionMarker = "orvversion";                                    // 3
inline constexpr const char* kSetupFile = "orvanta-setup";                                      // 5
inline constexpr const char* kUpdateHost = "orvanta.example.org";                               // 9
inline constexpr const char* kVersionPage = "http://orvanta.example.org/orvversion.html";      // 12
inline constexpr const char* kInfoPage = "http://orvanta.example.org/update.html";              // 13
inline constexpr const char* kSetupAddress = "http://orvanta.example.org/download/orvanta-setup";  // 14

// The version the update check compares with the server's.
inline constexpr const char* kUpdateVersion = "1.1.3.1550";

// The keyring beside the program that signs setups; ORV_UPDATE_KEYRING
// names another.
inline constexpr const char* kKeyringFile = "update-keyring.gpg";

}  // namespace UpdateAddresses
