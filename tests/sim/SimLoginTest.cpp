// velmsim's administrator store: the first administrator, salted hashes, persistence, and
// login names that are data, never SQL.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/Sim_Login.h"
#include "sim/Sim_Model.h"

namespace {

struct Store_Dir {
  std::string path;
  Store_Dir() {
    std::string t_template = TempTemplate("velmsim-login-XXXXXX");
    char* t = t_template.data();
    path = ::mkdtemp(t);
  }
  ~Store_Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file() const { return path + "/state.sqlite"; }
  std::string contents() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

TEST(SimLogin, FirstAdministratorWithTheGivenPassword) {
  Store_Dir d;
  Sim_Model model(0x7F000315u);
  Sim_Login_Store store(d.file(), &model);
  store.ensure_first_admin(std::string("Given-pw-123"));
  EXPECT_TRUE(store.generated_password().empty());
  std::int32_t user = -1, profile = -1;
  EXPECT_EQ(store.check("admin", "Given-pw-123", &user, &profile), Sim_Login_Store::LOGIN_OK);
  EXPECT_GE(user, 1);
  EXPECT_EQ(profile, 1);
  EXPECT_EQ(store.check("admin", "given-pw-123", nullptr, nullptr), Sim_Login_Store::LOGIN_REFUSED);
  EXPECT_EQ(store.check("Admin", "Given-pw-123", nullptr, nullptr), Sim_Login_Store::LOGIN_REFUSED);
  EXPECT_EQ(store.check("admin", "", nullptr, nullptr), Sim_Login_Store::LOGIN_REFUSED);
  // The password is never stored as it was given.
  EXPECT_EQ(d.contents().find("Given-pw-123"), std::string::npos);
}

TEST(SimLogin, RandomPasswordWhenNoneIsGivenAndOnlyOnce) {
  Store_Dir d;
  Sim_Model model(0x7F000316u);
  std::string generated;
  {
    Sim_Login_Store store(d.file(), &model);
    store.ensure_first_admin(std::nullopt);
    generated = store.generated_password();
    ASSERT_GE(generated.size(), 16u);
    EXPECT_EQ(store.check("admin", generated, nullptr, nullptr), Sim_Login_Store::LOGIN_OK);
  }
  // A second start keeps the administrator and makes no new password.
  Sim_Login_Store again(d.file(), &model);
  again.ensure_first_admin(std::string("other"));
  EXPECT_TRUE(again.generated_password().empty());
  EXPECT_EQ(again.check("admin", generated, nullptr, nullptr), Sim_Login_Store::LOGIN_OK);
  EXPECT_EQ(again.check("admin", "other", nullptr, nullptr), Sim_Login_Store::LOGIN_REFUSED);
  EXPECT_EQ(d.contents().find(generated), std::string::npos);
}

TEST(SimLogin, AccountsAndProfiles) {
  Store_Dir d;
  Sim_Model model(0x7F000317u);
  Sim_Login_Store store(d.file(), &model);
  store.ensure_first_admin(std::string("pw-one"));
  EXPECT_TRUE(store.add_admin("op", "pw-two"));
  EXPECT_FALSE(store.add_admin("op", "pw-three"));
  EXPECT_EQ(store.check("op", "pw-two", nullptr, nullptr), Sim_Login_Store::LOGIN_OK);
  EXPECT_EQ(store.check("op", "pw-three", nullptr, nullptr), Sim_Login_Store::LOGIN_REFUSED);
  // Login names are bound values: quotes and SQL are just characters.
  const char* odd[] = {"' OR '1'='1", "admin'--", "x\"; DROP TABLE admin_accounts; --"};
  for (const char* name : odd) {
    EXPECT_EQ(store.check(name, "pw-one", nullptr, nullptr), Sim_Login_Store::LOGIN_REFUSED);
    EXPECT_TRUE(store.add_admin(name, "pw-odd"));
    EXPECT_EQ(store.check(name, "pw-odd", nullptr, nullptr), Sim_Login_Store::LOGIN_OK);
  }
  EXPECT_EQ(store.check("admin", "pw-one", nullptr, nullptr), Sim_Login_Store::LOGIN_OK);
  std::string name;
  std::vector<std::int32_t> access;
  ASSERT_TRUE(store.profile(1, &name, &access));
  EXPECT_EQ(name, "Administrators");
  ASSERT_EQ(access.size(), 80u);
  for (auto a : access) EXPECT_EQ(a, 1);
  EXPECT_FALSE(store.profile(2, &name, &access));
}

TEST(SimLogin, SessionsAreKeptOnceAndDropped) {
  Store_Dir d;
  Sim_Model model(0x7F000318u);
  Sim_Login_Store store(d.file(), &model);
  store.add_session("reverse:handle:4");
  store.add_session("reverse:handle:4");
  store.add_session("reverse:handle:9");
  EXPECT_EQ(store.sessions().size(), 2u);
  store.drop_session("reverse:handle:4");
  ASSERT_EQ(store.sessions().size(), 1u);
  EXPECT_EQ(store.sessions()[0], "reverse:handle:9");
}
