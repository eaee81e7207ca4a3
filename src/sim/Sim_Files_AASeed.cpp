// The auto-attendant content a real system ships with: a preinstalled project in the system
// project area, per language the stock prompts and the example prompts of that project, and the
// prompts of the call-queue store.
// Written once, when the system project area does not exist yet; later changes are kept.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Sim_Files.h"

namespace {

// A short prompt in the system's format: mono, 8 kHz, 8-bit mu-law, `ms` milliseconds of a tone.
std::string ulaw_prompt(int ms, int period) {
  const std::uint32_t samples = static_cast<std::uint32_t>(8 * ms);
  std::string w;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    w.push_back(static_cast<char>(v & 0xFF));
    w.push_back(static_cast<char>(v >> 8));
  };
  w += "RIFF";
  put32(36 + samples);
  w += "WAVEfmt ";
  put32(16);
  put16(7);  // mu-law
  put16(1);
  put32(8000);
  put32(8000);
  put16(1);
  put16(8);
  w += "data";
  put32(samples);
  for (std::uint32_t i = 0; i < samples; ++i)
    w.push_back(static_cast<char>((i / static_cast<std::uint32_t>(period)) % 2 ? 0x8F : 0x0F));
  return w;
}

// A project as the editor stores it: one root dialog with the given actions and one greeting.
std::string project_xml(const std::string& name, const char* created, const char* actions,
                        const std::string& greeting) {
  return "<Project Name=\"" + name + "\" Version=\"1.0\" DateCreated=\"" + created + "\">\n"
         "  <Properties TerminatorChar=\"#\" TransferToOperatorChar=\"0\" OperatorExt=\"\" AllowVoiceMail=\"Yes\""
         " InterruptablePrompt=\"Yes\" TimeOut1=\"5\" TimeOut2=\"5\" RepeatPromptMax=\"5\" WaitForInputMax=\"5\""
         " BeforeTransferAction=\"3\" FetchTimeout=\"10\" UsePost=\"No\" ScriptType=\"ASP\" DefaultDir=\"\""
         " KeepLangOnTransfer=\"No\" InitialAALang=\"1000\">\n"
         "    <Variables/>\n"
         "  </Properties>\n"
         "  <Dialogs>\n"
         "    <Dialog Name=\"Root_dialog\" ID=\"0\" Orphan=\"No\" InputSource=\"UserInput\" VarName=\"\""
         " NoInputTimeOut=\"5\" InterdigitTimeOut=\"5\" RepeatPromptMax=\"5\" WaitForInputMax=\"5\" Comment=\"\""
         " SysField=\"\" Expanded=\"Yes\" RecordUserInput=\"No\">\n"
         "      <Actions>\n" +
         std::string(actions) +
         "      </Actions>\n"
         "      <Prompts Interruptable=\"Yes\">\n"
         "        <Prompt Type=\"LocalFile\" Location=\"" + greeting + "\" Comment=\"\" MaxAgeInMin=\"1440\""
         " Speaker=\"\" Language=\"\"/>\n"
         "      </Prompts>\n"
         "    </Dialog>\n"
         "  </Dialogs>\n"
         "</Project>\n";
}

// The system's main project: "0" transfers to the attendant, no input hangs up.
std::string main_project() {
  return project_xml("Main", "1/1/2026",
                     "        <Action Row=\"1\" Input=\"0\" FormattedAction=\"Transfer to Attendant\" Type=\"TransferToOperator\">\n"
                     "          <TransferToOperator/>\n"
                     "        </Action>\n"
                     "        <Action Row=\"2\" Input=\"No Input\" FormattedAction=\"Disconnect\" Type=\"Disconnect\">\n"
                     "          <Disconnect/>\n"
                     "        </Action>\n",
                     "welcome.wav");
}

// An administrator's project: one menu dialog that plays its greeting, repeats it when nothing is
// keyed and hangs up on "#".
std::string user_project(const std::string& name, const std::string& greeting) {
  return project_xml(name, "1/5/2026",
                     "        <Action Row=\"1\" Input=\"No Input\" FormattedAction=\"Repeat Prompt\" Type=\"Repeat\">\n"
                     "          <Repeat/>\n"
                     "        </Action>\n"
                     "        <Action Row=\"2\" Input=\"#\" FormattedAction=\"Disconnect\" Type=\"Disconnect\">\n"
                     "          <Disconnect/>\n"
                     "        </Action>\n",
                     greeting);
}

}  // namespace

bool Sim_Files::seed_user_project(const std::string& name, const std::string& greeting) {
  const std::string xml = user_project(name, greeting);
  const std::string wav = ulaw_prompt(500, 7 + int(name.size() % 7));
  bool ok = true;
  for (int app : {kFileManager, kStreamer}) {
    create_dir(app, IO_AA_USER, name);
    ok = write_file(app, IO_AA_USER, name + "/" + greeting, wav.data(), wav.size()) && ok;
  }
  return write_file(kFileManager, IO_AA_USER, name + "/" + name + ".xml", xml.data(), xml.size()) && ok;
}

void Sim_Files::seed_auto_attendant() {
  const std::string sys_area = area_folder(kFileManager, IO_AA_SYS);
  struct stat st {};
  if (sys_area.empty() || ::stat(sys_area.c_str(), &st) == 0) return;
  create_dir(kFileManager, IO_AA_SYS, "Main");
  const std::string main_xml = main_project();
  write_file(kFileManager, IO_AA_SYS, "Main/Main.xml", main_xml.data(), main_xml.size());
  const std::string welcome = ulaw_prompt(400, 9);
  // Sound files are served by the streamer, the project's listing by the file manager.
  write_file(kFileManager, IO_AA_SYS, "Main/welcome.wav", welcome.data(), welcome.size());
  create_dir(kStreamer, IO_AA_SYS, "Main");
  write_file(kStreamer, IO_AA_SYS, "Main/welcome.wav", welcome.data(), welcome.size());
  for (const char* lang : {"en-us", "de-de"}) {
    const std::string base = std::string("lang/") + lang;
    const std::vector<std::pair<std::string, int>> stock = {{"goodbye.wav", 7}, {"please_hold.wav", 11}};
    for (const auto& [name, period] : stock) {
      const std::string data = ulaw_prompt(300, period);
      const std::string folder = base + "/System/AutoAttendant";
      create_dir(kStreamer, IO_WAV, folder);
      write_file(kStreamer, IO_WAV, folder + "/" + name, data.data(), data.size());
    }
    const std::string examples = base + "/AutoAttendantSystem/Main";
    create_dir(kStreamer, IO_WAV, examples);
    write_file(kStreamer, IO_WAV, examples + "/welcome.wav", welcome.data(), welcome.size());
  }
  // The call-queue prompt store: two recorded prompts and one made by text to speech, with the
  // description that names its text.
  static const char kQueueDesc[] =
      "[TextToSpeechFileInfo]\r\nVersion=1\r\nGenerated=1/5/2026 9:00:00 AM\r\n"
      "Text=All%20our%20agents%20are%20busy.%20Please%20hold.\r\nSpeaker=\r\n";
  const std::string hold = ulaw_prompt(600, 13), thanks = ulaw_prompt(500, 5), busy = ulaw_prompt(700, 17);
  for (int app : {kFileManager, kStreamer}) {
    write_file(app, IO_ACD_USER, "hold_music.wav", hold.data(), hold.size());
    write_file(app, IO_ACD_USER, "thank_you.wav", thanks.data(), thanks.size());
    write_file(app, IO_ACD_USER, "agents_busy.wav", busy.data(), busy.size());
    write_file(app, IO_ACD_USER, "agents_busy.desc", kQueueDesc, sizeof kQueueDesc - 1);
  }
}

void Sim_Files::seed_mobile_client() {
  std::string existing;
  if (read_file(kFileManager, IO_UI, "velmmobile/bb/velmmobile.jad", existing)) return;
  create_dir(kFileManager, IO_UI, "velmmobile");
  create_dir(kFileManager, IO_UI, "velmmobile/bb");
  static const char kDescriptor[] =
      "MIDlet-1: Velmmobile,,com.vedavo.velmmobile.Main\r\n"
      "MIDlet-Name: Velmmobile\r\n"
      "MIDlet-Vendor: Vedavo\r\n"
      "MIDlet-Version: 3.1.4\r\n"
      "MIDlet-Jar-URL: velmmobile.jar\r\n";
  write_file(kFileManager, IO_UI, "velmmobile/bb/velmmobile.jad", kDescriptor, sizeof kDescriptor - 1);
}
