// Failure paths of the connector that the stand-in's knobs do not reach: a
// shell windows collection whose calls fail, and the system-message log.
#include <gtest/gtest.h>

#include <string>

#include "connector_test_support.h"
#include "system_message.h"

namespace {

using connector_test::ConnectorEnv;
using connector_test::FixtureUrl;

// A collection that answers its count but fails every item.
class FailingShellWindows final : public pagelark::com::DispatchObject<IShellWindows> {
  public:
    HRESULT get_Count(long* count) override {
        *count = 3;
        return S_OK;
    }
    HRESULT Item(VARIANT, IDispatch** folder) override {
        *folder = nullptr;
        return E_FAIL;
    }
    HRESULT _NewEnum(IUnknown** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
};

TEST(ConnectorErrors, AFailingCollectionEndsTheAttachWithZero) {
    ConnectorEnv env;
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    pagelark::com::ScopedClass fake(CLSID_ShellWindows, CLSCTX_INPROC_SERVER, [] {
        return static_cast<IUnknown*>(static_cast<IShellWindows*>(new FailingShellWindows));
    });
    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(frame), 0);
    EXPECT_FALSE(connector.m_spBrowser);
    const std::string log = env.Log();
    EXPECT_NE(log.find("--Catch Entered in CHtCon_IeOpen::Init---"), std::string::npos);
    EXPECT_NE(log.find("CHtCon_IeOpen::Init - fails"), std::string::npos);
}

TEST(ConnectorErrors, SystemMessages) {
    ConnectorEnv env;
    char text[100];
    EXPECT_GT(SystemMessageText(static_cast<DWORD>(E_FAIL), text, sizeof text), 0u);
    EXPECT_EQ(std::string(text).substr(std::string(text).size() - 2), "\r\n");
    EXPECT_EQ(SystemMessageText(0x12345678u, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    // A text that does not fit is not cut: nothing is given.
    EXPECT_EQ(SystemMessageText(static_cast<DWORD>(E_OUTOFMEMORY), text, 10), 0u);
    EXPECT_STREQ(text, "");

    env.ClearLog();
    LogSystemError(E_NOINTERFACE);
    LogSystemError(0x12345678);
    const std::string log = env.Log();
    EXPECT_NE(log.find("# The object does not support the interface."), std::string::npos);
    EXPECT_EQ(ConnectorEnv::Count(log, "MODE0 - "), 2);
}

}  // namespace
