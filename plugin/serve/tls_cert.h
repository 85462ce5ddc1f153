#pragma once
// The plugin's self-signed TLS certificate for mutual TLS with the host.

#include <string>

#include "base/error.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// A fresh certificate with its private key.
struct Certificate {
  std::string cert_pem;
  std::string key_pem;
  std::string der_base64;  // the DER bytes in standard base64 without padding
};

// Makes a self-signed ECDSA P-256 certificate for "localhost" (CA, server and client
// use), valid from 30 s ago for about 30 years, with a random positive serial.
Result<Certificate> GenerateCertificate();

// Checks that the text holds at least one readable PEM certificate.
Error CheckCertificatePem(const std::string& pem);

}  // namespace plugin
