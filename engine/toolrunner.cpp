// The engine's tool runner: one external command at a time, run through a
// self-deleting script in the workspace, watched until it ends or a stop is
// requested (which ends it), its output drained as it comes.

#include "quilloraeng.h"
#include "runclaim.h"

namespace {

// The longest a stop request may go unnoticed while a tool runs.
constexpr int kPollMs = 500;
constexpr size_t kOutputPiece = 4096;

} // namespace

std::wstring QuilloraEng::WriteBatchFile(const std::wstring &command, const RunClaim &claim)
{
    if (!claim)
        return {};
    std::wstring path = claim.Path() + std::wstring(platform::kScriptExtension);
    if (!platform::PathFits(path) ||
        !platform::WriteWholeFile(path, platform::ScriptText(command, path)))
        return {};
    return path;
}

void QuilloraEng::ClosePipes()
{
    platform::ClosePipe(ChildStdinRead);
    platform::ClosePipe(ChildStdinWrite);
    platform::ClosePipe(ChildStdoutRead);
    platform::ClosePipe(ChildStdoutWrite);
}

bool QuilloraEng::RunTool(const std::wstring &command)
{
    const RunClaim claim(L"quillora");
    const std::wstring script = WriteBatchFile(command, claim);
    LastScriptWritten = !script.empty();
    LastExitCode.reset();

    ChildStdinRead = ChildStdinWrite = ChildStdoutRead = ChildStdoutWrite = platform::kNoPipe;
    if (!platform::MakePipe(ChildStdoutRead, ChildStdoutWrite, platform::PipeEnd::Read))
        platform::DebugOutput("StdoutRd CreatePipe\n");
    if (!platform::MakePipe(ChildStdinRead, ChildStdinWrite, platform::PipeEnd::Write))
        platform::DebugOutput("Stdin CreatePipe\n");

    m_tool =
        platform::StartScript(script, command, ChildStdinRead, ChildStdoutRead, ChildStdoutWrite);
    if (!m_tool) {
        platform::DebugOutput("CreateProcess\n");
        ClosePipes();
        if (!script.empty())
            platform::RemoveFile(script);
        return false;
    }
    // Only the tool may hold the write end now, so that the pipe reports its
    // end when the tool is gone and no read can wait for ever.
    platform::ClosePipe(ChildStdoutWrite);
    // The tool gets no input: a tool that reads it finds its end at once
    // rather than waiting for ever.
    platform::ClosePipe(ChildStdinWrite);

    for (;;) {
        const platform::WaitResult woke = m_tool->Wait(kPollMs);
        if (woke == platform::WaitResult::Ended) {
            while (ReadToolOutput()) {
                // what the tool wrote just before it ended
            }
            LastExitCode = m_tool->ExitCode();
            break;
        }
        if (RunState != JobState::Converting) {
            // Nothing of a stopped run may go on working, nor write into files
            // that the run is about to remove.
            m_tool->Terminate();
            break;
        }
        if (woke == platform::WaitResult::Output) {
            while (ReadToolOutput() && RunState == JobState::Converting) {
                // drain what is there before going back to waiting
            }
        }
    }

    m_tool.reset();
    ClosePipes();
    platform::RemoveFile(script);
    return RunState == JobState::Converting;
}

bool QuilloraEng::ReadToolOutput()
{
    if (!m_tool)
        return false;
    char buffer[kOutputPiece + 1];
    for (;;) {
        // Never waits: once the pipe is empty the runner goes back to watching
        // the tool and RunState.
        const ptrdiff_t got = m_tool->Read(buffer, kOutputPiece);
        if (got <= 0)
            return false;
        buffer[got] = '\0';
        platform::DebugOutput(std::string_view(buffer, size_t(got)));
        OnToolOutput(buffer);
        // Without a standard output (a windowed program) each call passes on
        // one piece; true tells that more may be waiting.
        if (!platform::WriteStdout(std::string_view(buffer, size_t(got))))
            return true;
    }
}
