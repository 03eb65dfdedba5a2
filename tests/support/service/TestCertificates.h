#pragma once

#include <string>

namespace VornTest {

// A certificate authority made at test time and a server certificate it
// signed (by default for 127.0.0.1 and localhost), written as PEM files into
// a folder.
struct TestCertificates {
    std::string caCertificateFile;
    std::string serverCertificateFile;
    std::string serverPrivateKeyFile;

    // Creates the files below folder, using name as the authority's name;
    // the server certificate names the hosts of subjectAltNames (in
    // OpenSSL's notation).
    static TestCertificates create(const std::string& folder, const std::string& name = "Vorn Test CA",
                                   const std::string& subjectAltNames = "IP:127.0.0.1,DNS:localhost");
};

} // namespace VornTest
