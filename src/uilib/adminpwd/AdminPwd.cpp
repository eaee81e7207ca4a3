#include "uilib/adminpwd/AdminPwdExports.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "IPC_PwdChange.h"
#include "uilib/dbmgr/DMC_Frame.h"
#include "uilib/VelmUILibA.h"

namespace {

void CopyCut(char (&dst)[96], const char* src) {
  std::memset(dst, 0, sizeof dst);
  if (src) std::strncpy(dst, src, sizeof dst - 1);
}

// The text of a refused password change.
std::string PwdChangeResultText(const PwdChangeResp& r) {
  char buf[160];
  switch (r.Type) {
    case pcr_DBError: return "Database Error";
    case pcr_UserNotFound: return "User not found";
    case pcr_OldPasswordMismatch: return "Incorrect current password";
    case pcr_InvalidNewPassword:
      std::snprintf(buf, sizeof buf, "Invalid character \"%c\" in password", r.InvalidSymbol);
      return buf;
    case pcr_TooShort:
      std::snprintf(buf, sizeof buf, "Password too short. It must be at least %d characters long", int(r.MinLength));
      return buf;
    case pcr_TooLong:
      std::snprintf(buf, sizeof buf, "Password too long. It must be %d characters or less", int(r.MaxLength));
      return buf;
    case pcr_SameNewPwd:
      return "New password can not be the same as the current password, please enter a different password";
    case pcr_PasswordMatchesExtension: return "New password matches user's extension";
    case pcr_RepeatingDigitsInPassword: return "New password contains repeating digits";
    case pcr_NonDigitInDigitsOnlyPassword: return "Password must be numeric only";
    default: return "Change password failed";
  }
}

}  // namespace

VELM_EXTERN_C_API void DMC_AdminChangeNetAdminPassword(const char* oldPassword, const char* newPassword) {
  PwdChangeResp resp;
  std::memset(static_cast<void*>(&resp), 0, sizeof resp);
  bool done = false;
  {
    PwdChange req;
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    req._userID.boxID = 0;
    req._userID.dbID = -1;
    CopyCut(req._oldPassword, oldPassword);
    CopyCut(req._newPassword, newPassword);
    req._type = pt_AlphaNumeric;
    struct Wipe {
      PwdChange* p;
      ~Wipe() {
        std::memset(p->_oldPassword, 0, sizeof p->_oldPassword);
        std::memset(p->_newPassword, 0, sizeof p->_newPassword);
      }
    } wipe{&req};
    done = dm_frame(__LINE__, [&](DBManager& db) { db.admin().ChangeNetAdminPassword(&req, &resp); });
  }
  // Reported outside the frame: the host's callback may raise.
  if (done && resp.Type != pcr_OK) PassExceptionToHost(PwdChangeResultText(resp).c_str(), dxLogical, nullptr);
}
