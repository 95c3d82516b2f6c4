// Every public header together, without <windows.h> first and without
// NOMINMAX: none of them may bring in <windows.h>'s macros, so a caller's
// std::min and std::max (and names such as CreateEvent) keep their meaning.
#include "di/CFileStatus.h"
#include "di/CTime.h"
#include "di/DIChildProcess.h"
#include "di/DIChildProcessE.h"
#include "di/DICommandLine.h"
#include "di/DICommandLineE.h"
#include "di/DICompressPath.h"
#include "di/DICriticalSection.h"
#include "di/DICriticalSectionE.h"
#include "di/DIDLL.h"
#include "di/DIDirectory.h"
#include "di/DIDisplayProxyCache.h"
#include "di/DIE.h"
#include "di/DIErrorState.h"
#include "di/DIEvent.h"
#include "di/DIEventE.h"
#include "di/DIExport.h"
#include "di/DIFastMutex.h"
#include "di/DIFileE.h"
#include "di/DIHandleCloser.h"
#include "di/DIHandleSync.h"
#include "di/DIHandshake.h"
#include "di/DILoadString.h"
#include "di/DIMessageBox.h"
#include "di/DIMutex.h"
#include "di/DIMutexE.h"
#include "di/DINTErrorMessage.h"
#include "di/DINetE.h"
#include "di/DIOSInfo.h"
#include "di/DIProcess.h"
#include "di/DIRefCounted.h"
#include "di/DIRefCountedData.h"
#include "di/DIRegKey.h"
#include "di/DIRegKeyE.h"
#include "di/DIRegKeyInfo.h"
#include "di/DIRegKeyWatch.h"
#include "di/DIReplace.h"
#include "di/DISemaphore.h"
#include "di/DIStrStream.h"
#include "di/DIStringComponents.h"
#include "di/DISync.h"
#include "di/DITempFile.h"
#include "di/DITempFileName.h"
#include "di/DIURL.h"
#include "di/DIURLE.h"
#include "di/DIVariable.h"
#include "di/DIVariableVector.h"
#include "di/DIVersionInfo.h"
#include "di/DIVersionInfoE.h"
#include "di/DIWait.h"
#include "di/DIWaitE.h"
#include "di/DIWin32Types.h"
#include "di/RWBoundsErr.h"
#include "di/RWCRegexp.h"
#include "di/RWCString.h"
#include "di/RWCSubString.h"
#include "di/RWNetExceptions.h"
#include "di/RWTValOrderedVector.h"
#include "di/RWTValVector.h"

#include <algorithm>

#if defined(min) || defined(max) || defined(CreateEvent) || defined(_WINDOWS_)
#error "a di header brought in <windows.h>"
#endif

namespace {

// Compiled before anything else is included: the check is that it compiles.
int Clamped(int value) {
    return std::max(0, std::min(value, 9));
}

} // namespace

#include <gtest/gtest.h>

TEST(PublicHeaders, LeaveStdMinAndMaxAlone) {
    EXPECT_EQ(9, Clamped(12));
    EXPECT_EQ(0, Clamped(-3));
}
