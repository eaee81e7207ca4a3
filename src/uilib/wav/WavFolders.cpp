#include "uilib/wav/WavFolders.h"

#include "esl/ESL_Assert.h"

namespace {

struct Code {
  int language;
  const char* code;
};

const Code kCodes[] = {
    {0, "en-us"},   {1, "en-uk"},   {2, "en-au"},   {4, "en-nz"},   {13, "en-in"},  {20, "cy-uk"},
    {21, "gd-uk"},  {22, "ga-uk"},  {101, "es-es"}, {102, "es-mx"}, {108, "es-ve"}, {112, "es-ar"},
    {201, "ko-kr"}, {202, "ko-kp"}, {210, "sq-al"}, {215, "ca-es"}, {216, "ca-ad"}, {220, "el-gr"},
    {225, "hu-hu"}, {230, "mo-md"}, {235, "ro-ro"}, {240, "tr-tr"}, {250, "tt-ru"}, {251, "ba-ru"},
    {260, "ge-ka"}, {261, "am-hy"}, {262, "az-az"}, {263, "kz-kk"}, {264, "tm-tk"}, {265, "kg-ky"},
    {266, "uz-uz"}, {301, "zh-cn"}, {302, "zh-hk"}, {303, "zh-sg"}, {304, "zh-tw"}, {320, "in-id"},
    {321, "ms-bn"}, {322, "ms-my"}, {323, "ms-sg"}, {330, "ta-sg"}, {340, "tl-ph"}, {350, "th-th"},
    {355, "vi-vn"}, {401, "ja-jp"}, {420, "he-il"}, {430, "ar-sa"}, {431, "ar-kw"}, {450, "fr-fr"},
    {451, "fr-ca"}, {452, "fr-be"}, {453, "fr-mc"}, {454, "fr-ch"}, {455, "nl-nl"}, {456, "nl-be"},
    {458, "da-dk"}, {460, "sv-se"}, {463, "fi-fi"}, {464, "et-ee"}, {465, "no-no"}, {466, "lv-lv"},
    {467, "lt-lt"}, {470, "it-it"}, {471, "it-ch"}, {480, "de-de"}, {481, "de-at"}, {482, "de-be"},
    {483, "de-ch"}, {484, "de-li"}, {490, "pt-pt"}, {491, "pt-br"}, {500, "ru-ru"}, {503, "be-by"},
    {505, "uk-ua"}, {510, "bg-bg"}, {515, "pl-pl"}, {520, "sl-si"}, {525, "sr-cs"}, {526, "sr-ba"},
    {530, "ba-ba"}, {535, "hr-hr"}, {536, "hr-ba"}, {538, "mk-mk"}, {540, "cz-cz"}, {545, "sk-sk"},
    {666, "en-pv"}};

const char* const kFolders[] = {"AutoAttendant", "AutoAttendantSystem", "VoiceMail", "ACD", "System",
                                "System/AutoAttendant", "System/VoiceMail", "System/Common", "Hold",
                                "clbr", "clbi", "Conference", "cache_tts", "cache_web", "oc_data",
                                "dirpolling"};

}  // namespace

std::string WAV_FolderName(int type) {
  if (type < 0 || type > WAV_DIRPOLLING) {
    ESL_ASSERT_TEXT(0, "0");
    return std::string();
  }
  return kFolders[type];
}

std::string WAV_LanguageCode(int language) {
  for (const Code& c : kCodes)
    if (c.language == language) return c.code;
  return std::string();
}

std::string WAV_LanguageFolder(int language) { return "lang/" + WAV_LanguageCode(language); }

std::string WAV_ProjectFilePath(int type, int language, const std::string& project,
                                const std::string& file) {
  if (type == WAV_AA_USER) return WAV_FolderName(type) + "/" + project + "/" + file;
  if (type == WAV_AA_SYS)
    return WAV_LanguageFolder(language) + "/" + WAV_FolderName(type) + "/" + project + "/" + file;
  return std::string();
}

std::string WAV_SystemPromptPath(int type, int language, const std::string& name) {
  std::string path = WAV_LanguageFolder(language) + "/";
  if (type == WAV_SYSTEM_AA || type == WAV_SYSTEM_VM || type == WAV_SYSTEM_COMMON)
    path += WAV_FolderName(type) + "/" + name;
  return path;
}

std::string WAV_FolderPath(const std::string& folder, const std::string& sub_name) {
  return sub_name.empty() ? folder : folder + "/" + sub_name;
}
