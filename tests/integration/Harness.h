#pragma once
// Shared pieces of the in-process tests: message boxes answered and recorded,
// combo boxes read, and handle counts. Services made and removed and registry
// values read back come from the tests' support library (support/).
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/MessageBox.h"
#include "platform/Faults.h"
#include "support/Names.h"
#include "support/Registry.h"
#include "support/Scm.h"

namespace harness
{

struct ShownMessage {
    std::string text;
    UINT style;
};

// Records every AfxMessageBox and answers from a queue (IDOK/IDYES by default
// for OK and Yes/No boxes when the queue is empty).
class MessageRecorder
{
  public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void Answer(int button) { m_answers.push_back(button); }
    const std::vector<ShownMessage>& Shown() const { return m_shown; }
    void Clear() { m_shown.clear(); }

  private:
    std::vector<ShownMessage> m_shown;
    std::deque<int> m_answers;
    MessageBoxHandler m_previous;
};

// Every item of a combo box, in order.
std::vector<std::string> ComboItems(HWND combo);

// A hidden parent window with one child combo box, for routines that fill a box.
class ComboHost
{
  public:
    explicit ComboHost(DWORD comboStyle = CBS_DROPDOWN | WS_VSCROLL);
    ~ComboHost();
    HWND combo() const { return m_combo; }

  private:
    HWND m_parent = nullptr;
    HWND m_combo = nullptr;
};

// While it lives, the platform layer keeps the failure actions, the delayed
// start and the failure-actions flag as Windows does (Wine's service manager
// keeps none of them); what was kept is forgotten at its end.
class WindowsExtendedConfig
{
  public:
    WindowsExtendedConfig() { platform::SetKeepExtendedConfig(true); }
    ~WindowsExtendedConfig() { platform::SetKeepExtendedConfig(false); }
    WindowsExtendedConfig(const WindowsExtendedConfig&) = delete;
    WindowsExtendedConfig& operator=(const WindowsExtendedConfig&) = delete;
};

// Resets the platform layer's bookkeeping and checks at the end that every
// handle opened through it was closed.
class PlatformTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    MessageRecorder messages;
};

} // namespace harness
