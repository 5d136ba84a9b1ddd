#pragma once

#include "coptions.h"
#include "platform.h"
#include "testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

// Conversions with the real tools in a private home, the engine quiet, an output folder
// ready; afterwards nothing of any conversion may be left in the workspace.
class Recipe : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::SetStdoutEcho(false);
        platform::SetDebugSink([](std::string_view) {});
        GlobalOptions = &m_options;
        m_out = m_home.Path() / "out";
        std::filesystem::create_directories(m_out);
    }
    void TearDown() override
    {
        GlobalOptions = nullptr;
        platform::SetDebugSink(nullptr);
        platform::SetStdoutEcho(true);
        EXPECT_EQ(ListFolder(m_home.Workspace()), "");
    }

    TempHome m_home;
    COptions m_options;
    std::filesystem::path m_out;
};
