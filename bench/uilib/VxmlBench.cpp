// Compiling an auto-attendant project of 500 menu dialogs (each with prompts, three options,
// handlers and a transfer) into a VoiceXML document.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "uilib/vxml/VXML_Builder.h"

namespace {

std::string project(int dialogs) {
  std::string p = "<Project><Properties TerminatorChar='#' OperatorExt='200' RepeatPromptMax='3'>"
                  "<Variables><V Name='acct' Type='VAR_INTEGER' Value='0'/></Variables></Properties><Dialogs>";
  for (int i = 0; i < dialogs; ++i) {
    std::string n = "Menu " + std::to_string(i);
    std::string next = "Menu " + std::to_string((i + 1) % dialogs);
    p += "<Dialog ID='" + std::to_string(i + 1) + "' Name='" + n +
         "' InputSource='UserInput' NoInputTimeout='5' InterdigitTimeout='2' RepeatPromptMax='3'>"
         "<Prompts Interruptable='Yes'><Prompt Type='LocalFile' Location='menu" + std::to_string(i) +
         ".wav'/><Prompt Type='Variable' Format='AS_DIGITS' Value='acct'/></Prompts><Actions>"
         "<Action Input='1' Type='Goto' Row='0' FormattedAction='Next'><Goto Dialog='" + next + "'/></Action>"
         "<Action Input='2' Type='Transfer' Row='1' FormattedAction='Sales'><Transfer Phone='201' "
         "OnFailAction='Disconnect'/></Action>"
         "<Action Input='3' Type='Repeat' Row='2'/>"
         "<Action Input='noinput' Type='Repeat' Row='3'/><Action Input='nomatch' Type='Disconnect' Row='4'/>"
         "</Actions></Dialog>";
  }
  return p + "</Dialogs></Project>";
}

void BM_CompileProject(benchmark::State& state) {
  const std::string text = project(static_cast<int>(state.range(0)));
  char dir[] = "/tmp/vxmlbench.XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string out = std::string(dir) + "/aa.vxml";
  for (auto _ : state) {
    VXML_ProjectText block{text.data(), static_cast<uint32_t>(text.size())};
    TVXML_BUILD_ERR_ROW* rows = nullptr;
    int n = 0;
    int r = CreateVXML(nullptr, &block, out.c_str(), &rows, &n);
    if (n > 0) VXML_FreeErrors(rows);
    if (r != 1) state.SkipWithError("build failed");
  }
  unlink(out.c_str());
  rmdir(dir);
  state.SetLabel(std::to_string(state.range(0)) + " dialogs");
}
BENCHMARK(BM_CompileProject)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
