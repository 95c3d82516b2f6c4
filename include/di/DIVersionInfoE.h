// DIVersionInfoE is thrown by DIVersionInfo when a module file cannot be
// found, has no version resource, or its resource cannot be read. The
// explanation names the file; its default texts are DIE's.
#pragma once

#include "di/DIE.h"

class DI_API DIVersionInfoE : public DIE {
public:
    /// Why reading a version resource failed.
    enum reason {
        file_not_found, ///< the file cannot be found
        read_failed,    ///< the version resource of an existing file cannot be read
        no_version_info ///< the file has no version resource
    };

    /// The reason r with explanation (empty when null); file and line are
    /// not kept.
    DIVersionInfoE(reason r, const char* file, int line, const char* explanation);
    DIVersionInfoE(const DIVersionInfoE& other);
    DIVersionInfoE& operator=(const DIVersionInfoE& other);
    ~DIVersionInfoE() override;

    /// The reason as DIE keeps it.
    int Reason() const override;
    /// Sets the reason; the explanation becomes its default text.
    virtual void Reason(reason r);
    using DIE::Reason;
};
