// A project that uses every action type, prompt kind and list of the file format: a main menu,
// a transfer with a text-to-speech prompt, and a third dialog reached from the menu.
#pragma once

#include "AAScriptModel.h"

namespace aatest {

// A prompt in the system's format (mono, 8 kHz, 8-bit mu-law) with `samples` bytes of sound.
inline QByteArray UlawPrompt(int samples) {
  // Builds a complete WAV file in memory: a 44-byte header followed by the sound bytes. Nothing is
  // patched afterwards, so both length fields are worked out from `samples` before the sound is
  // appended.
  QByteArray w("RIFF", 4);
  // Appends the lowest byte first, as RIFF requires, whatever the byte order of the machine: 8000
  // is 0x1F40 and goes out as 40 1F 00 00.
  auto put32 = [&](quint32 v) {
    for (int i = 0; i < 4; ++i) w.append(char(v >> (8 * i)));
  };
  auto put16 = [&](quint16 v) {
    w.append(char(v & 0xFF));
    w.append(char(v >> 8));
  };
  // The RIFF length leaves out its own eight-byte header: 4 for WAVE, 24 for the format chunk and
  // 8 for the data chunk's header make 36. With 160 samples it is 196, in a file of 204 bytes.
  put32(36 + quint32(samples));
  w.append("WAVEfmt ", 8);
  put32(16);
  put16(7);
  put16(1);
  put32(8000);
  // The byte rate equals the sample rate because one mono sample is one byte.
  put32(8000);
  put16(1);
  put16(8);
  w.append("data", 4);
  put32(quint32(samples));
  w.append(QByteArray(samples, char(0x7F)));
  return w;
}

// The function's static gives the record one address for the whole run, so the raw pointers that
// messages keep to it stay valid. The object is shared by all callers, so a change made through
// the reference shows up in later tests.
inline TT2SpeechFile& OfficeGreetingText() {
  static TT2SpeechFile f{QStringLiteral("welcome.desc"), QStringLiteral("Welcome to the office."), QStringLiteral("anna")};
  return f;
}

inline TMsgItem Wav(const QString& name, const QString& comment = {}) {
  TMsgItem m;
  m.MsgType = msgLocalFile;
  m.Path = name;
  m.Comment = comment;
  return m;
}

// Expects an empty script: the tests find Root_dialog at index 0, and the actions refer to dialogs
// by name. Renaming a dialog or variable here means changing each place that names it, and the
// golden file too.
inline void BuildOfficeProject(TAAScript& s) {
  s.Name = QStringLiteral("Office");
  TProjectProperties& p = s.Properties;
  p.OpDigit = QLatin1Char('0');
  p.OpExt = QStringLiteral("100");
  p.DefaultDir = QStringLiteral("scripts");
  p.Vars.Items.push_back({QStringLiteral("Counter"), VAR_INTEGER, QStringLiteral("0"), QStringLiteral("cnt"), QStringLiteral("calls")});
  p.Vars.Items.push_back({QStringLiteral("Caller"), VAR_STRING, QString(), QString(), QString()});
  // The flag tells whether the last string is a variable's name or plain text: here Counter is a
  // variable, while the transfer's Lang field below carries the literal "en".
  p.AttachedFields.Items.push_back({QStringLiteral("Account"), true, QStringLiteral("Counter")});
  p.HangupAction->Action = atWebServerRequest;
  p.HangupAction->ParamRec.ReqURL = QStringLiteral("http://example.invalid/hangup");
  p.HangupAction->ParamRec.WebRequests.push_back({QStringLiteral("caller"), true, QStringLiteral("__CALLER_ID__")});
  p.IsHangupAction = true;

  // The three pointers are used after further AddDialog calls, so a record must stay at its
  // address while the list grows.
  TDialogRecord* main = s.AddDialog(QStringLiteral("Root_dialog"));
  TDialogRecord* sales = s.AddDialog(QStringLiteral("Sales"));
  TDialogRecord* info = s.AddDialog(QStringLiteral("Info"));
  main->Expanded = true;
  main->Comment = QStringLiteral("Main menu");

  TMsgItem tts;
  tts.MsgType = msgText;
  tts.Path = QStringLiteral("welcome.desc");
  tts.TTSRecord = &OfficeGreetingText();
  tts.Speaker = QStringLiteral("anna");
  tts.Language = QStringLiteral("en-us");
  main->Prompt.AddMsg(tts);
  main->Prompt.AddMsg(Wav(QStringLiteral("menu.wav"), QStringLiteral("press 1 or 2")));

  // The list takes ownership and the returned pointer only borrows the action. Rows must differ
  // within one dialog, because the reader merges elements that have the same row.
  auto add = [&](TDialogRecord* d, int row, const char* input, TActionType t) {
    TDialogAction* a = d->ActList.Add(std::make_unique<TDialogAction>(row, &p));
    a->Choice = QLatin1String(input);
    a->Action = t;
    return a;
  };
  add(main, 1, "1", atGoto)->ParamRec.DialogName = QStringLiteral("Sales");
  TDialogAction* tr = add(main, 2, "2", atTransfer);
  tr->ParamRec.PhoneNumber = QStringLiteral("200");
  tr->ParamRec.BeforeAction = 1;
  tr->ParamRec.TrFailAction = atGoto;
  tr->ParamRec.TrGotoDialog = QStringLiteral("Info");
  tr->ParamRec.MusicOnHold = QStringLiteral("jazz");
  tr->ParamRec.AttFields.Items.push_back({QStringLiteral("Lang"), false, QStringLiteral("en")});
  tr->Prompt.AddMsg(Wav(QStringLiteral("transfer.wav")));
  tr->PromptTr.AddMsg(Wav(QStringLiteral("busy.wav")));
  TDialogAction* dbn = add(main, 3, "3", atDialByName);
  dbn->ParamRec.DBNotFoundAction = atGoto;
  dbn->ParamRec.DBNotFoundDialog = QStringLiteral("Sales");
  dbn->PromptWrong.AddMsg(Wav(QStringLiteral("notfound.wav")));
  add(main, 4, "No Input", atRepeat);
  add(main, 5, "#", atDisconnect);

  sales->InputType = itVarInput;
  sales->VarInput = QStringLiteral("Caller");
  TDialogAction* vm = add(sales, 1, "1", atTransferToVM);
  vm->ParamRec.VarInput = QStringLiteral("__CALLER_ID__");
  vm->ParamRec.GreetingNumber = 2;
  vm->ParamRec.NoRecording = true;
  TDialogAction* as = add(sales, 2, "2", atAssign);
  as->ParamRec.AssignList.push_back({QStringLiteral("Counter"), false, QStringLiteral("5")});
  as->ParamRec.DialogName = QStringLiteral("Info");
  TDialogAction* lang = add(sales, 3, "3", atChangeLanguage);
  lang->ParamRec.Language = 1000;
  lang->ParamRec.LanguageStr = QStringLiteral("Default");
  lang->ParamRec.DialogName = QStringLiteral("Root_dialog");

  info->InputType = itUserInput;
  TMsgItem var;
  var.MsgType = msgVar;
  var.VarValue = QStringLiteral("Counter");
  var.VarFormat = QStringLiteral("AS_INTEGER");
  info->Prompt.AddMsg(var);
  TDialogAction* web = add(info, 1, "1", atWebServerRequest);
  web->ParamRec.ReqURL = QStringLiteral("http://example.invalid/q.asp");
  web->ParamRec.WebRequests.push_back({QStringLiteral("who"), true, QStringLiteral("__CALLER_ID__")});
  web->ParamRec.WebResponses.push_back({QStringLiteral("answer"), QStringLiteral("Caller")});
  web->ParamRec.SelectedDlg = QStringLiteral("Root_dialog");
  web->ParamRec.WebOnFailure = QStringLiteral("Sales");
  TDialogAction* fax = add(info, 2, "2", atFaxOnDemand);
  fax->FaxOnDemand.URL = QStringLiteral("http://example.invalid/f.tif");
  fax->FaxOnDemand.SendToList.push_back({false, QStringLiteral("5551234")});
  fax->FaxOnDemand.AfterDialog = QStringLiteral("Root_dialog");
  fax->FaxOnDemand.FailDialog = QStringLiteral("Sales");
  add(info, 3, "3", atWaitInput);
  add(info, 4, "9", atTransferToOp);

  // Runs last, when all dialogs and their actions exist; keep additions above it.
  s.Dialogs.RebuildTree();
}

}  // namespace aatest
