#pragma once

#include "failreason.h"

#include <cstdint>
#include <string>

// State of one job, and of a whole run (RunState). The numbers are part of the
// callback contract and never change.
enum class JobState : int32_t {
    None = 0,
    Waiting = 1,
    Converting = 2,
    Stopping = 3,
    Stopped = 4,
    Finished = 5,
    Failed = 6,
    Processing = 7,
};

enum class StatusEvent : int32_t {
    TargetExists = 1,
    RunStateChanged = 2,
    JobStateChanged = 3,
};

// How the engine reports to its owner: (CallbackData, event, index, value).
// Only the result of TargetExists is read: 1 means overwrite.
using StatusCallback = int32_t (*)(void *callbackData, int32_t event, int32_t index, int32_t value);

struct JobItem
{
    std::wstring SourcePath;
    std::wstring TargetPath;
    JobState State = JobState::None;
    // Set with a Failed state: why, and what it is about (such as the missing tool's path).
    FailReason Reason = FailReason::None;
    std::wstring ReasonDetail;
};
