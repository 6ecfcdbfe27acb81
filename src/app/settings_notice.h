#pragma once

#include <cstdio>

#include "store/alarm.h"
#include "widgets/application.h"

namespace veltrane {

// Tells, once, that the plan on disk is not the one that will run (a settings file that cannot
// be read, an administrator's plan that is not trusted): on the stream (standard error) and in
// a box that waits for nobody, so that a program due now still counts down and runs while the
// box is open on an unattended machine. Nothing when there is nothing to tell.
void TellSettingsNotice(const TAlarm& alarm, widgets::Application& app, std::FILE* stream);

}  // namespace veltrane
