#pragma once

#include "azwpdfeng.h"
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
    // Converts one book from tests/data at the options' page size; the PDF's path.
    std::filesystem::path Convert(const std::string &book)
    {
        AzwPdfEng engine;
        engine.TargetFolder = Wide(m_out);
        EXPECT_EQ(engine.AddJob(Wide(std::filesystem::path(TEST_DATA_DIR) / book).c_str()), 0);
        engine.StartConversion();
        engine.WaitForWorker();
        EXPECT_EQ(engine.GetJob(0).State, JobState::Finished) << book;
        return m_out / std::filesystem::path(book).replace_extension(".pdf");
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

// The same conversions with each renderer: the system's wkhtmltopdf and ours on Chromium.
class EachRenderer : public Recipe, public testing::WithParamInterface<RendererChoice>
{
protected:
    void SetUp() override
    {
        Recipe::SetUp();
        m_options.Renderer = GetParam();
        if (GetParam() != RendererChoice::Chromium)
            return;
#ifndef TARNWICK_CHROMIUM_RENDERER
        GTEST_SKIP() << "the Chromium renderer is not built";
#endif
        TARNWICK_SKIP_CHROMIUM_IN_SANITIZED_BUILD();
    }
};

inline void PrintTo(RendererChoice choice, std::ostream *out)
{
    *out << RendererChoiceName(choice);
}

inline std::string RendererTestName(const testing::TestParamInfo<RendererChoice> &info)
{
    return std::string(RendererChoiceName(info.param));
}

// Instantiates the fixture's tests once for each renderer.
#define TARNWICK_EACH_RENDERER(fixture)                                                            \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Renderers, fixture,                                                                        \
        testing::Values(RendererChoice::Wkhtmltopdf, RendererChoice::Chromium), RendererTestName)
