#include "engine/platform/social_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace duckrail {
namespace {

TEST(SocialClientTest, EachCallIsRecordedWithOneLogLine) {
  SocialClient client;
  LogCapture log;
  SocialInitOptions options;
  options.appId = "1234567890";
  client.Init(
      options, [] {}, [](bool) {});
  client.ActivateApp();
  client.LogInWithPublishPermissions({"public_profile", "email"});
  client.ShareLink({"https://example.com/duckrail", "", "", ""});
  client.AppRequest({"Here is a free gift!", {}, {"app_users"}, {}, std::nullopt, "", ""});
  client.GraphRequest({"/me?fields=id,name,email", HttpMethod::Get, {}});
  // Status queries are polled every frame: they leave no trace.
  EXPECT_TRUE(client.IsInitialized());
  EXPECT_FALSE(client.IsLoggedIn());

  const std::vector<SocialCall> expected = {
      SocialInit{options, true, true},
      SocialActivateApp{},
      SocialLogIn{{"public_profile", "email"}},
      SocialShareLink{"https://example.com/duckrail", "", "", ""},
      SocialAppRequest{"Here is a free gift!", {}, {"app_users"}, {}, std::nullopt, "", ""},
      SocialGraphRequest{"/me?fields=id,name,email", HttpMethod::Get, {}},
  };
  EXPECT_EQ(client.Calls(), expected);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "social: Init with the game's settings, locale en_US",
                             "social: ActivateApp",
                             R"(social: LogInWithPublishPermissions ["public_profile", "email"])",
                             R"(social: ShareLink "https://example.com/duckrail")",
                             R"(social: AppRequest "Here is a free gift!" filters ["app_users"])",
                             R"(social: GraphRequest GET "/me?fields=id,name,email" form [])",
                         }));
  client.ClearCalls();
  EXPECT_TRUE(client.Calls().empty());
}

TEST(SocialClientTest, InitialisationEndsAtOnceOrWhenCompleted) {
  struct Case {
    const char* what;
    bool atOnce;
    bool succeeds;
  };
  for (const Case& c : {Case{"at once", true, true}, Case{"at once, failing", true, false},
                        Case{"later", false, true}, Case{"later, failing", false, false}}) {
    SCOPED_TRACE(c.what);
    SocialClient client;
    client.SetInitCompletesAtOnce(c.atOnce);
    client.SetInitSucceeds(c.succeeds);
    int completions = 0;
    bool initialisedInCallback = false;
    client.Init([&] {
      ++completions;
      initialisedInCallback = client.IsInitialized();
    });
    ASSERT_EQ(client.Calls().size(), 1u);
    EXPECT_FALSE(std::get<SocialInit>(client.Calls()[0]).options.has_value());
    if (!c.atOnce) {
      EXPECT_EQ(completions, 0);
      EXPECT_FALSE(client.IsInitialized());
      EXPECT_EQ(client.PendingInits(), 1);
      client.CompleteInit(c.succeeds);
      EXPECT_EQ(client.PendingInits(), 0);
    }
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(initialisedInCallback, c.succeeds);
    EXPECT_EQ(client.IsInitialized(), c.succeeds);
  }
}

TEST(SocialClientTest, RequestsGetTheSetReply) {
  SocialClient client;
  std::vector<SocialResult> answers;
  auto collect = [&](const SocialResult& result) { answers.push_back(result); };

  client.LogInWithPublishPermissions({"public_profile"}, collect);
  EXPECT_TRUE(answers.back().cancelled);  // by default nothing goes through
  EXPECT_FALSE(client.IsLoggedIn());

  client.SetReply({"network down", false, ""});
  client.LogInWithPublishPermissions({"public_profile"}, collect);
  EXPECT_FALSE(client.IsLoggedIn());

  const SocialResult success{"", false, R"({"id":"1","name":"Player"})"};
  client.SetReply(success);
  client.LogInWithPublishPermissions({"public_profile"}, collect);
  EXPECT_TRUE(client.IsLoggedIn());
  client.ShareLink({"https://example.com", "", "", ""}, collect);
  client.AppRequest({"Here is a free gift!", {}, {}, {}, std::nullopt, "", ""}, collect);
  client.GraphRequest({"/me", HttpMethod::Get, {}}, collect);
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[1].error, "network down");
  for (size_t i = 2; i < answers.size(); ++i) EXPECT_EQ(answers[i], success);
}

TEST(SocialClientTest, SecretsNeverReachTheLog) {
  SocialClient client;
  LogCapture log;
  SocialInitOptions options;
  options.appId = "98765";
  options.clientToken = "client-token-value";
  client.Init(options);
  client.GraphRequest({"/me?fields=id&access_token=graph-token-value",
                       HttpMethod::Post,
                       {{"app_secret", "form-secret-value"}, {"message", "hi"}}});
  client.ShareLink({"https://example.com/?api_key=share-key-value&x=1", "", "", ""});
  for (const std::string& line : log.Lines()) {
    for (const char* secret : {"client-token-value", "graph-token-value", "form-secret-value",
                               "share-key-value", "98765"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(log.Contains(
      R"(social: GraphRequest POST "/me?fields=id&access_token=***" form ["app_secret", "message"])"));
  // The record keeps what the game passed, for tests to check.
  EXPECT_EQ(std::get<SocialInit>(client.Calls()[0]).options->clientToken, "client-token-value");
}

TEST(SocialClientTest, MaskSecretsTouchesOnlyQueryValuesWithSecretNames) {
  struct Case {
    const char* text;
    const char* masked;
  };
  const Case cases[] = {
      {"/me?fields=id,name,email", "/me?fields=id,name,email"},
      {"/me?access_token=abc&fields=id", "/me?access_token=***&fields=id"},
      {"https://x.example/monkey=1", "https://x.example/monkey=1"},
      {"https://x.example/?Client_Secret=s;PASSWORD=p#key=frag",
       "https://x.example/?Client_Secret=***;PASSWORD=***#key=***"},
      // Tokens handed back in the fragment, as sign-in redirects do.
      {"https://x.example/cb#access_token=t1&expires_in=3600&state=s",
       "https://x.example/cb#access_token=***&expires_in=3600&state=s"},
      {"/cb?code=c1&sig=s1&Signature=s2&auth=a1&x-amz-signature=s3&design=1",
       "/cb?code=***&sig=***&Signature=***&auth=***&x-amz-signature=***&design=1"},
      {"/cb?authorization=Bearer+t&zipcode=1", "/cb?authorization=***&zipcode=1"},
      // A user part is a secret as a whole; an '@' in the path or query is not a user part.
      {"https://player:hunter2@x.example/a?b=1", "https://***@x.example/a?b=1"},
      {"https://token@x.example", "https://***@x.example"},
      {"https://x.example/@name?u=a@b", "https://x.example/@name?u=a@b"},
      {"/me#", "/me#"},
      {"/me?", "/me?"},
      {"/me?key", "/me?key"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecrets(c.text), c.masked) << c.text;
}

TEST(SocialClientTest, CurrentIsTheInstalledClient) {
  SocialClient& builtIn = SocialClient::Current();
  SocialClient mine;
  SocialClient::SetCurrent(&mine);
  SocialClient::Current().ActivateApp();
  SocialClient::SetCurrent(nullptr);
  EXPECT_EQ(&SocialClient::Current(), &builtIn);
  EXPECT_EQ(mine.Calls().size(), 1u);
}

}  // namespace
}  // namespace duckrail
