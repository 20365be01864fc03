// The framework's application object.
#include "platform/framework/app.h"

// Stores the name pointer without copying its text; the default hooks report success.
CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) {}
bool CWinApp::InitInstance() { return true; }
int CWinApp::ExitInstance() { return 0; }
