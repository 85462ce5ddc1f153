// gRPC credentials for mutual TLS.
#include "plugin/serve/tls_credentials.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace plugin {

// Builds gRPC mutual TLS credentials for either end and decodes a certificate received in the
// handshake. Each end presents its own certificate and key and uses the peer's certificate as its
// entire root set, which works because a self-signed certificate is its own issuer.
// PemFromHandshakeField reverses the der_base64 form made by GenerateCertificate and returns PEM
// text fit for such a root set.
std::shared_ptr<grpc::ServerCredentials> MutualTlsServerCredentials(const Certificate& server,
                                                                    const std::string& client_pem) {
  grpc::SslServerCredentialsOptions opts(
      GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
  opts.pem_root_certs = client_pem;
  opts.pem_key_cert_pairs.push_back({server.key_pem, server.cert_pem});
  return grpc::SslServerCredentials(opts);
}

std::shared_ptr<grpc::ChannelCredentials> MutualTlsChannelCredentials(
    const Certificate& client, const std::string& server_pem) {
  grpc::SslCredentialsOptions opts;
  opts.pem_root_certs = server_pem;
  opts.pem_private_key = client.key_pem;
  opts.pem_cert_chain = client.cert_pem;
  return grpc::SslCredentials(opts);
}

Result<std::string> PemFromHandshakeField(const std::string& field) {
  std::string padded = field;
  while (padded.size() % 4) padded += '=';
  std::string der(padded.size() / 4 * 3 + 1, '\0');
  // EVP_DecodeBlock counts padding as output: a 400-byte certificate arrives as 534 characters, is
  // padded to 536 and gives n = 402. The DER header carries the true length, so parsing stops at
  // 400.
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                reinterpret_cast<const unsigned char*>(padded.data()),
                                static_cast<int>(padded.size()));
  if (n < 0) return {"", Error("the certificate field is not base64")};
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* cert = d2i_X509(nullptr, &p, n);  // trailing decode bytes are ignored
  if (!cert) return {"", Error("the certificate field holds no DER certificate")};
  BIO* bio = BIO_new(BIO_s_mem());
  std::string pem;
  if (bio && PEM_write_bio_X509(bio, cert) == 1) {
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    pem.assign(data, static_cast<size_t>(len));
  }
  // Both objects are freed before the result is tested, so success and failure alike release them;
  // BIO_free accepts null.
  BIO_free(bio);
  X509_free(cert);
  if (pem.empty()) return {"", Error("cannot encode the certificate as PEM")};
  return {pem, Error()};
}

}  // namespace plugin
