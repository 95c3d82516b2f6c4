// Dynamic libraries for the C interface over DIDLL.
#include "capi/CApiHandles.h"

#include "di/DIDLL.h"
#include "di/DIE.h"

#include <memory>

using namespace di::capi;

extern "C" {

di_status DI_CALL di_dll_load(const char* path, di_dll* dll) {
    return Run([&]() -> di_status {
        if (di_status s = RequirePointer(dll, "dll"); s != DI_OK)
            return s;
        if (di_status s = RequireText(path, "The library path"); s != DI_OK)
            return s;
        std::unique_ptr<DIDLL> loaded;
        try {
            loaded = std::make_unique<DIDLL>(path);
        } catch (DIE& e) {
            // DIDLL's reason is the system's code.
            return Fail(DI_E_LOAD_FAILED, e.Explanation(), static_cast<std::uint32_t>(e.Reason()));
        }
        return MakeHandle<std::unique_ptr<DIDLL>>(Kind::dll, dll, std::move(loaded));
    });
}

di_status DI_CALL di_dll_symbol(di_dll dll, const char* name, di_symbol* symbol) {
    return RunOn<std::unique_ptr<DIDLL>>(
        dll, Kind::dll, [&](std::unique_ptr<DIDLL>& loaded) -> di_status {
            if (di_status s = RequirePointer(symbol, "symbol"); s != DI_OK)
                return s;
            if (di_status s = RequireText(name, "The export name"); s != DI_OK)
                return s;
            const DIDLL::Function address = loaded->GetFunctionAddress(name);
            if (address == nullptr)
                return Fail(DI_E_NOT_FOUND, std::string("The library has no export ") + name,
                            SystemCodeNow());
            *symbol = reinterpret_cast<di_symbol>(address);
            return DI_OK;
        });
}

di_status DI_CALL di_dll_close(di_dll dll) {
    return Close(dll, Kind::dll);
}

} // extern "C"
