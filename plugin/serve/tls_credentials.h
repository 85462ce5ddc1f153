#pragma once
// gRPC credentials for mutual TLS between the host and the plugin.

#include <memory>
#include <string>

#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>

#include "plugin/serve/tls_cert.h"

namespace plugin {

// Server side: present `server`, require a client certificate and trust only `client_pem`.
std::shared_ptr<grpc::ServerCredentials> MutualTlsServerCredentials(const Certificate& server,
                                                                    const std::string& client_pem);

// Client side, as the host connects: present `client`, trust only `server_pem`.
std::shared_ptr<grpc::ChannelCredentials> MutualTlsChannelCredentials(
    const Certificate& client, const std::string& server_pem);

// The PEM form of a certificate given as in the handshake (DER, base64 without padding).
Result<std::string> PemFromHandshakeField(const std::string& field);

}  // namespace plugin
