// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Process.h"
#include "ScriptedServer.h"
#include "SigningKeys.h"
#include "TemporaryFolder.h"
#include "identity/openid/Encoding.h"
#include "identity/openid/HttpClient.h"
#include "identity/openid/IdentityToken.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <mutex>
#include <thread>

namespace velmora::openid {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;
using testing::StartsWith;
using Json = nlohmann::json;
using Manner = ScriptedServer::Manner;
using Answer = ScriptedServer::Answer;
using namespace std::chrono_literals;

/// What went wrong; nullopt where nothing did.
template <typename T>
std::optional<IdentityFault> faultOf(const std::variant<T, IdentityProblem>& result)
{
    const auto* problem = std::get_if<IdentityProblem>(&result);
    if (!problem) return std::nullopt;
    if (problem->fault != IdentityFault::canceled) {
        EXPECT_THAT(problem->detail, testing::EndsWith(".")) << "a sentence for the log";
    }
    return problem->fault;
}

/// A server of the test's own, and the client that asks it.
struct OpenIDHttpTest : testing::Test {
    TemporaryFolder keyLog; ///< read from the environment once, when libcurl starts
    const int isLogged = setenv("SSLKEYLOGFILE", (keyLog.path() / "keys").c_str(), 1);
    ScriptedServer server{[this](const ScriptedServer::Request& request) {
        const std::lock_guard lock(mutex_);
        seen_.push_back(request);
        return next_;
    }};
    HttpClient client;

    OpenIDHttpTest() { unsetenv("SSLKEYLOGFILE"); }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/token"; }
    std::vector<ScriptedServer::Request> seen()
    {
        const std::lock_guard lock(mutex_);
        return seen_;
    }
    void tell(const Answer& answer)
    {
        const std::lock_guard lock(mutex_);
        next_ = answer;
    }

    /// The fault of a form that is answered like that.
    std::optional<IdentityFault> faultFor(const Answer& answer, std::chrono::milliseconds limit = 15s)
    {
        tell(answer);
        const auto end = std::chrono::steady_clock::now() + limit;
        return faultOf(client.exchange({.url = url(), .form = "code=secret"}, end));
    }

private:
    std::mutex mutex_;
    Answer next_;
    std::vector<ScriptedServer::Request> seen_;
};

TEST_F(OpenIDHttpTest, TellsEveryAnswerAndEndsEveryOtherInAFault)
{
    tell({.status = 302,
          .body = "elsewhere",
          .headers = {"Location: " + url() + "/elsewhere", "Set-Cookie: a=b"}});
    const auto told = client.exchange({.url = url() + "?a=%20b", .authorization = "Bearer t"});
    ASSERT_EQ(faultOf(told), std::nullopt);
    EXPECT_EQ(std::get<HttpAnswer>(told).status, 302);
    EXPECT_EQ(std::get<HttpAnswer>(told).body, "elsewhere");
    ASSERT_THAT(seen(), SizeIs(1));
    const auto get = seen()[0];
    EXPECT_EQ(get.method + get.path + get.parameters.at("a") + get.authorization, "GET/token bBearer t");

    const std::string longest(HttpClient::maximumBody, 'x');
    EXPECT_EQ(faultFor({.body = longest}), std::nullopt);
    EXPECT_EQ(seen().back().method + seen().back().body, "POSTcode=secret");
    EXPECT_EQ(faultFor({.body = longest + "x"}), IdentityFault::invalid);
    for (const auto manner : {Manner::endlessBody, Manner::endlessHeaders, Manner::endlessHeader})
        EXPECT_EQ(faultFor({.manner = manner}), IdentityFault::invalid);
    EXPECT_EQ(faultFor({.body = "SSH-2.0-server\r\n", .manner = Manner::raw}), IdentityFault::invalid);
    EXPECT_EQ(faultFor({.body = "half", .manner = Manner::truncated}), IdentityFault::unreachable);
    EXPECT_EQ(faultFor({.manner = Manner::slow}, 300ms), IdentityFault::unreachable);
    EXPECT_EQ(faultFor({.manner = Manner::silent}, 100ms), IdentityFault::unreachable);
    EXPECT_EQ(faultFor({}, -1s), IdentityFault::unreachable);
    server.goDown();
    EXPECT_EQ(faultFor({}), IdentityFault::unreachable);
}

TEST_F(OpenIDHttpTest, SendsNothingTwice)
{
    EXPECT_EQ(faultFor({.headers = {"Keep-Alive: timeout=60"}, .manner = Manner::keptOpen}), std::nullopt);
    EXPECT_EQ(faultFor({.manner = Manner::reset}), IdentityFault::unreachable);
    EXPECT_THAT(seen(), SizeIs(2));
}

TEST_F(OpenIDHttpTest, EndsAtOnceWhenCanceledAndStaysSo)
{
    std::thread other([this] {
        while (seen().empty()) std::this_thread::yield();
        client.cancel();
    });
    EXPECT_EQ(faultFor({.manner = Manner::silent}), IdentityFault::canceled);
    other.join();
    EXPECT_TRUE(client.isCanceled());
    EXPECT_EQ(faultFor({}), IdentityFault::canceled);
}

TEST_F(OpenIDHttpTest, AsksAProxyForOthersButNeverForThisMachine)
{
    const auto proxy = "http://127.0.0.1:" + std::to_string(server.port());
    constexpr std::array names{"http_proxy", "https_proxy", "all_proxy"};
    for (const auto* name : names) setenv(name, proxy.c_str(), 1);
    unsetenv("no_proxy");
    const ScriptedServer here([](const ScriptedServer::Request&) { return Answer{.status = 204}; });
    const auto port = std::to_string(here.port());
    for (const std::string host : {"127.0.0.1", "localhost"})
        EXPECT_EQ(faultOf(client.exchange({.url = "http://" + host + ":" + port})), std::nullopt);
    EXPECT_THAT(seen(), SizeIs(0));
    tell({.status = 403});
    const auto refused =
        client.exchange({.url = "https://provider.invalid/", .authorization = "Basic secret"});
    EXPECT_EQ(faultOf(refused), IdentityFault::unreachable);
    ASSERT_THAT(seen(), SizeIs(1));
    EXPECT_EQ(seen()[0].method + seen()[0].authorization, "CONNECT");
    for (const auto* name : names) unsetenv(name);
}

TEST_F(OpenIDHttpTest, TrustsNoCertificateOfAServersOwn)
{
    if (std::system("command -v openssl >/dev/null") != 0) GTEST_SKIP() << "openssl is not installed";
    const TemporaryFolder folder;
    const auto path = folder.path().string();
    const auto key = path + "/key", certificate = path + "/certificate", said = path + "/said";
    ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                           " -subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout " +
                           key + " -out " + certificate + " 2>/dev/null")
                              .c_str()),
              0);
    const auto port = std::to_string(server.port());
    server.goDown();
    const auto program = path + "/serve";
    std::ofstream(program) << "#!/bin/sh\nexec openssl s_server -accept 127.0.0.1:" << port << " -www -cert "
                           << certificate << " -key " << key << " >" << said << "\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Process serving(program, {}, path + "/errors");
    std::string detail;
    for (const auto end = std::chrono::steady_clock::now() + 20s; // until it has started
         detail.find("certificate") == detail.npos && std::chrono::steady_clock::now() < end;) {
        const auto result = client.exchange({.url = "https://localhost:" + port + "/"});
        ASSERT_EQ(faultOf(result), IdentityFault::unreachable);
        detail = std::get<IdentityProblem>(result).detail;
    }
    EXPECT_THAT(detail, HasSubstr("certificate"));
    EXPECT_EQ(keyLog.read("keys"), "");
}

TEST(OpenIDPartsTest, SpeaksToEncryptedAddressesAndToThisMachine)
{
    for (const auto* url :
         {"https://id.example.org", "https://id.example.org:8443/a?b=c", "HTTPS://192.0.2.7/",
          "http://localhost:80/a", "http://127.0.0.1/", "http://[::1]:9/"})
        EXPECT_TRUE(HttpClient::isEndpoint(url)) << url;
    for (const auto* url :
         {"", "id.example.org", "http://id.example.org/", "http://127.0.0.1.example.org/",
          "http://localhost@example.org/", "https://user:word@example.org/", "https://example.org/#part",
          "https://exa mple.org/", "https://example.org/\r\nX: y", "https://ex\u00e4mple.org/", "https://",
          "https:///path", "file:///etc/passwd", "gopher://127.0.0.1/", "https://a/`id`"})
        EXPECT_FALSE(HttpClient::isEndpoint(url)) << url;
    EXPECT_FALSE(HttpClient::isEndpoint("https://a/" + std::string(3000, 'a')));
}

TEST(OpenIDPartsTest, WritesBytesAsTheStandardsDo)
{
    // From RFC 7636, appendices A and B.
    const auto digest = digestOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(base64Url({reinterpret_cast<const char*>(digest.data()), digest.size()}),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(base64Url("\x03\xec\xff\xe0\xc1"), "A-z_4ME");
    EXPECT_EQ(fromBase64Url("A-z_4ME"), "\x03\xec\xff\xe0\xc1");
    for (const auto* other : {"A-z_4MF", "A-z_4ME=", "A", "A-z/4ME", "AA\n"})
        EXPECT_EQ(fromBase64Url(other), std::nullopt) << other;
    EXPECT_EQ(base64("velmora:\xff"), "dmVsbW9yYTr/");
    EXPECT_EQ(base64("a"), "YQ==");
    EXPECT_EQ(formEncoded({{"scope", "openid e\u00e9"}, {"none", std::nullopt}, {"b", "~1&=+"}}),
              "scope=openid%20e%C3%A9&b=~1%26%3D%2B");
    EXPECT_TRUE(isSameSecret("same", "same"));
    EXPECT_FALSE(isSameSecret("same", "samE") || isSameSecret("same", "sam") || isSameSecret("", "s"));
    EXPECT_NE(randomBytes(32), randomBytes(32));
}

TEST(OpenIDPartsTest, ReadsAnswersAndRefusesWhatIsNone)
{
    const std::string deep(20, '['), shallow(20, ']');
    std::string many = R"({"sub":"a","more":[0)";
    for (std::size_t i = 0; i < 30'000; ++i) many += ",0";
    for (const auto& body :
         {std::string(), std::string("<html>Log in</html>"), std::string("[]"), std::string("{\"sub\":\"a\""),
          std::string("{\"sub\":\"a\",\"sub\":\"b\"}"), std::string("{\"sub\":\"\xff\"}"),
          std::string("{\"sub\":\"a\"}x"), R"({"sub":"a","x":)" + deep + shallow + "}", many + "]}",
          std::string(R"({"sub":7})"), std::string(R"({"sub":""})"), std::string(R"({"sub":"a\nb"})"),
          R"({"sub":")" + std::string(256, 'a') + "\"}"})
        EXPECT_EQ(faultOf(readUserInfo(body)), IdentityFault::invalid) << body.substr(0, 40);

    const auto user = std::get<UserInfo>(readUserInfo(
        R"({"sub":"a","given_name":" \u202eMa\u0000ra\n%1 ","family_name":"\u200b \u00a0\u3000\ufeff","x":123456789012345678901234567890,)"
        R"("y":"[[[[[[[[[[[[[[[[[[[[\"{{{","email":")" +
        std::string(60'000, 'e') + "\"}"));
    EXPECT_EQ(user.givenName, "Ma?ra %1");
    EXPECT_EQ(user.familyName, std::nullopt);
    EXPECT_THAT(*user.email, SizeIs(200));

    EXPECT_EQ(
        std::get<TokenAnswer>(readTokens(R"({"access_token":"a","token_type":"bEARER","id_token":null})"))
            .accessToken,
        "a");
    for (const auto* body :
         {R"({"access_token":"a"})", R"({"access_token":"a","token_type":"mac"})",
          R"({"token_type":"Bearer"})", R"({"access_token":"a\r\nX: y","token_type":"Bearer"})",
          R"({"access_token":"a","token_type":"Bearer","refresh_token":1})"})
        EXPECT_EQ(faultOf(readTokens(body)), IdentityFault::invalid) << body;

    const auto refusal =
        std::get<ErrorAnswer>(readError(R"({"error":"invalid_grant","error_description":"a\nb"})"));
    EXPECT_EQ(refusal.error + ": " + refusal.description, "invalid_grant: a b");
    for (const auto* body : {"{}", R"({"error":{"code":400}})", R"({"error":"a\u0007"})", "Bad gateway"})
        EXPECT_EQ(faultOf(readError(body)), IdentityFault::invalid) << body;
}

TEST(OpenIDPartsTest, ReadsWhatAProviderAnnounces)
{
    Json said{{"issuer", "https://a"},           {"authorization_endpoint", "https://a/a"},
              {"token_endpoint", "https://a/t"}, {"jwks_uri", "https://b/k"},
              {"scopes_supported", {"openid"}},  {"code_challenge_methods_supported", {1, "S256"}}};
    const auto found = std::get<Discovery>(readDiscovery(said.dump()));
    EXPECT_EQ(found.issuer + found.authorizationEndpoint + found.tokenEndpoint + found.keys +
                  found.userinfoEndpoint,
              "https://ahttps://a/ahttps://a/thttps://b/k");
    EXPECT_FALSE(found.sendsIssuer || found.challengeMethods || found.clientAuthentication);
    EXPECT_THAT(*found.scopes, ElementsAre("openid"));
    for (const auto* name : {"authorization_endpoint", "token_endpoint", "jwks_uri", "revocation_endpoint"}) {
        auto lie = said;
        lie[name] = "http://a.example.org/";
        EXPECT_EQ(faultOf(readDiscovery(lie.dump())), IdentityFault::invalid) << name;
        lie[name] = "http://127.0.0.1/";
        EXPECT_EQ(faultOf(readDiscovery(lie.dump())), IdentityFault::invalid) << name;
        lie["issuer"] = "http://localhost:1/a";
        EXPECT_EQ(faultOf(readDiscovery(lie.dump())), std::nullopt) << name;
        lie[name] = Json::array();
        EXPECT_EQ(faultOf(readDiscovery(lie.dump())), IdentityFault::invalid) << name;
    }
    said.erase("jwks_uri");
    EXPECT_EQ(faultOf(readDiscovery(said.dump())), IdentityFault::invalid);
}

/// Keys of a provider's, and a token that they sign.
struct OpenIDTokenTest : testing::Test {
    static constexpr double now = 1'795'000'000;
    inline static const SigningKeys keys{"1"};

    Json header{{"alg", "RS256"}};
    Json claims{
        {"iss", "https://a"}, {"sub", "user"}, {"aud", "velmora"},     {"exp", now + 60},
        {"iat", now},         {"nonce", "n"},  {"given_name", "Mara"}, {"at_hash", halfHash("access")}};
    Json shown = keys.publicKeys();
    IdentityToken::Expected expected{.issuer = "https://a",
                                     .clientID = "velmora",
                                     .nonce = "n",
                                     .accessToken = "access",
                                     .now = Date::fromUnix(now)};

    static std::string halfHash(std::string_view text)
    {
        const auto digest = digestOf(text);
        return base64Url({reinterpret_cast<const char*>(digest.data()), digest.size() / 2});
    }

    Read<UserInfo> checked(const std::string& text) const
    {
        const auto token = IdentityToken::parse(text);
        if (const auto* problem = std::get_if<IdentityProblem>(&token)) return *problem;
        const auto known = std::get<std::vector<ProviderKey>>(readKeys(shown.dump()));
        return std::get<IdentityToken>(token).verified(known, expected);
    }

    /// Of a token that says this instead; a member that is null is left out.
    std::optional<IdentityFault> said(const Json& instead) const
    {
        auto all = claims;
        all.merge_patch(instead);
        return faultOf(checked(keys.sign(header, all.dump())));
    }
    std::optional<IdentityFault> headed(const Json& instead) const
    {
        auto all = header;
        all.merge_patch(instead);
        return faultOf(checked(keys.sign(all, claims.dump())));
    }
    std::optional<IdentityFault> shownAs(std::size_t key, const Json& instead)
    {
        const Json before = shown["keys"][key];
        shown["keys"][key].merge_patch(instead);
        const auto fault = said(Json::object());
        shown["keys"][key] = before;
        return fault;
    }
};

TEST_F(OpenIDTokenTest, AcceptsThreeSignaturesOfAKeyThatFits)
{
    for (const auto* algorithm : {"RS256", "ES256", "PS256"}) {
        header["alg"] = algorithm;
        const auto user = checked(keys.sign(header, claims.dump()));
        ASSERT_EQ(faultOf(user), std::nullopt) << algorithm;
        EXPECT_EQ(std::get<UserInfo>(user).subject + std::get<UserInfo>(user).givenName.value_or(""),
                  "userMara");
    }
    header["alg"] = "RS256";
    EXPECT_EQ(headed({{"alg", "none"}}), IdentityFault::signature);
    EXPECT_EQ(headed({{"alg", "HS256"}}), IdentityFault::signature);
    EXPECT_EQ(headed({{"alg", "RS512"}}), IdentityFault::signature);
    EXPECT_EQ(headed({{"crit", {"exp"}}}), IdentityFault::signature);
    EXPECT_EQ(headed({{"kid", "ec-1"}}), IdentityFault::signature) << "a key of another type";
    EXPECT_EQ(headed({{"kid", "rsa-2"}}), IdentityFault::signature);
    EXPECT_EQ(headed({{"kid", 1}}), IdentityFault::invalid);
    EXPECT_EQ(headed({{"jwk", SigningKeys("2").publicKeys()["keys"][0]}}), std::nullopt) << "passed over";
    EXPECT_EQ(shownAs(0, {{"alg", "RS256"}}), std::nullopt);
    EXPECT_EQ(shownAs(0, {{"alg", "PS256"}}), IdentityFault::signature);
    EXPECT_EQ(shownAs(0, {{"use", "enc"}}), IdentityFault::signature);
    EXPECT_EQ(shownAs(0, {{"key_ops", {"encrypt"}}}), IdentityFault::signature);
    EXPECT_EQ(shownAs(0, {{"n", "AQAB"}}), IdentityFault::signature) << "too short";
    EXPECT_EQ(shownAs(0, {{"n", base64Url(std::string(2000, 'x'))}}), IdentityFault::signature) << "too long";
    EXPECT_EQ(shownAs(0, {{"kty", "oct"}, {"k", "AQAB"}}), IdentityFault::signature);
    EXPECT_EQ(shownAs(0, SigningKeys("1").publicKeys()["keys"][0]), IdentityFault::signature)
        << "another of that name";
}

TEST_F(OpenIDTokenTest, TriesAllKeysForATokenThatNamesNone)
{
    const auto text = keys.sign(header, claims.dump());
    const auto unnamed = [&](const SigningKeys& signing) {
        return signing.sign({{"alg", "RS256"}, {"kid", nullptr}}, claims.dump());
    };
    EXPECT_EQ(faultOf(checked(unnamed(keys))), std::nullopt);
    EXPECT_EQ(faultOf(checked(unnamed(SigningKeys("2")))), IdentityFault::signature);
    shown["keys"].insert(shown["keys"].begin(), SigningKeys("0").publicKeys()["keys"][0]);
    EXPECT_EQ(faultOf(checked(unnamed(keys))), std::nullopt);

    const auto token = std::get<IdentityToken>(IdentityToken::parse(text));
    EXPECT_TRUE(token.hasKey(std::get<std::vector<ProviderKey>>(readKeys(shown.dump()))));
    EXPECT_FALSE(
        token.hasKey(std::get<std::vector<ProviderKey>>(readKeys(SigningKeys("2").publicKeys().dump()))));
}

TEST_F(OpenIDTokenTest, RefusesWhatIsNoTokenOrNotWhatWasSigned)
{
    const auto text = keys.sign(header, claims.dump());
    const auto first = text.find('.'), last = text.rfind('.');
    auto other = claims;
    other["sub"] = "another";
    const auto forged = text.substr(0, first + 1) + base64Url(other.dump()) + text.substr(last);
    EXPECT_EQ(faultOf(checked(forged)), IdentityFault::signature);
    EXPECT_EQ(faultOf(checked(text.substr(0, last + 1))), IdentityFault::signature);
    EXPECT_EQ(faultOf(checked(text.substr(0, text.size() - 9))), IdentityFault::signature);
    for (const auto& no : {std::string(), std::string(".."), text.substr(0, last), text + ".", text + ".x",
                           "x" + text, std::string(70'000, 'a') + text})
        EXPECT_EQ(faultOf(checked(no)), IdentityFault::invalid) << no.substr(0, 40);
    EXPECT_EQ(faultOf(checked(keys.sign(header, "no JSON"))), IdentityFault::invalid);
    EXPECT_EQ(faultOf(checked(keys.sign(header, R"({"sub":"a","sub":"b"})"))), IdentityFault::invalid);
}

TEST_F(OpenIDTokenTest, HoldsForThisClientThisSignInAndThisTime)
{
    const auto skew = IdentityToken::clockSkew;
    EXPECT_EQ(said({{"aud", {"velmora"}}}), std::nullopt);
    EXPECT_EQ(said({{"aud", {"other", "velmora"}}, {"azp", "velmora"}}), std::nullopt);
    EXPECT_EQ(said({{"exp", now - skew + 1}}), std::nullopt);
    EXPECT_EQ(said({{"iat", now + skew - 1}, {"nbf", now + skew - 1}}), std::nullopt);
    EXPECT_EQ(said({{"at_hash", nullptr}}), std::nullopt);
    for (const auto& lie : {Json{{"iss", "https://a/"}},
                            Json{{"iss", nullptr}},
                            Json{{"aud", "other"}},
                            Json{{"aud", nullptr}},
                            Json{{"aud", {1, "velmora"}}},
                            Json{{"aud", {"other", "velmora"}}},
                            Json{{"azp", "other"}},
                            Json{{"azp", 1}},
                            Json{{"exp", now - skew}},
                            Json{{"exp", nullptr}},
                            Json{{"exp", "soon"}},
                            Json{{"iat", now + skew + 1}},
                            Json{{"iat", nullptr}},
                            Json{{"nbf", now + skew + 1}},
                            Json{{"nbf", "now"}},
                            Json{{"nonce", "m"}},
                            Json{{"nonce", nullptr}},
                            Json{{"at_hash", halfHash("other")}},
                            Json{{"at_hash", 1}},
                            Json{{"sub", nullptr}},
                            Json{{"sub", 1}}})
        EXPECT_EQ(said(lie), IdentityFault::invalid) << lie;
    expected.nonce = std::nullopt;
    EXPECT_EQ(said({{"nonce", nullptr}}), std::nullopt) << "at a refresh";
}

} // namespace
} // namespace velmora::openid
