#include <gtest/gtest.h>

#include "net/HttpSend.h"
#include "webhook-endpoint/WebhookEndpoint.h"

namespace {

TEST(HttpSend, AnyStatusIsAReplyWithItsHeadersAndBody) {
  sim::WebhookEndpoint endpoint;
  endpoint.Start();
  struct Case {
    int status;
    std::string body;
  } cases[] = {{201, "{}"}, {404, "nada"}, {302, ""}, {500, "erro"}};
  net::HttpSend http;
  for (const auto& c : cases) {
    endpoint.Enqueue({c.status, c.body, 0});
    http.Clear();
    http.Headers = {"X-Um: 1", "Authorization:Bearer abc"};
    http.Document = "corpo";
    http.MimeType = "text/plain";
    ASSERT_TRUE(http.HTTPMethod("POST", endpoint.BaseUrl() + "/x")) << http.LastError;
    EXPECT_EQ(http.ResultCode, c.status);
    EXPECT_EQ(http.OutputStream, c.body);
    EXPECT_FALSE(http.ResultString.empty()) << c.status;
    EXPECT_FALSE(http.Headers.empty());  // the response's header lines replace the request's
    EXPECT_EQ(http.ResponseHeader("X-Um"), "");
    auto req = endpoint.Requests().back();
    EXPECT_EQ(req.Header("X-Um"), "1");
    EXPECT_EQ(req.Header("Content-Type"), "text/plain");
    EXPECT_EQ(req.body, "corpo");
  }
}

TEST(HttpSend, UnreadableCredentialsSendNothing) {
  sim::WebhookEndpoint endpoint;
  endpoint.Start();
  net::HttpSend http;
  http.PFX = "not a bundle";
  EXPECT_FALSE(http.HTTPMethod("GET", endpoint.BaseUrl() + "/x"));
  EXPECT_NE(http.LastError.find("PKCS#12"), std::string::npos);
  http.Clear();
  http.CertificateFile = "/nonexistent/cert.pem";
  EXPECT_FALSE(http.HTTPMethod("GET", endpoint.BaseUrl() + "/x"));
  EXPECT_EQ(http.LastError, "Arquivo não encontrado: /nonexistent/cert.pem");
  EXPECT_EQ(http.ResultCode, 0);
  EXPECT_TRUE(endpoint.Requests().empty());
}

TEST(HttpSend, SplitsHeaderLines) {
  EXPECT_EQ(net::SplitHeaderLine("Authorization:Bearer x"),
            std::make_pair(std::string("Authorization"), std::string("Bearer x")));
  EXPECT_EQ(net::SplitHeaderLine(" A :  b c "), std::make_pair(std::string("A"), std::string("b c")));
  EXPECT_EQ(net::SplitHeaderLine("sem"), std::make_pair(std::string("sem"), std::string()));
}

}  // namespace
