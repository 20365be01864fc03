// CWinApp: the application object of a framework library. A library defines one global
// object derived from it; InitInstance runs when the library is loaded and reports success.
#pragma once

#include "platform/framework/export.h"
#include "platform/framework/object.h"

class FRAMEWORK_API CWinApp : public CObject {
 public:
  explicit CWinApp(const char* appName = nullptr);
  virtual bool InitInstance();
  virtual int ExitInstance();
  const char* m_pszAppName;
};
