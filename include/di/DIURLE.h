// DIURLE is thrown by DIURL: a URL asked for as text while it lacks a
// protocol or host, or a base added to a URL that is not relative.
#pragma once

#include "di/DIE.h"

class DI_API DIURLE : public DIE {
public:
    /// Why a URL operation failed, with each default text.
    enum reason {
        invalid_url, ///< "Invalid or incomplete URL"
        not_relative ///< "Cannot add a base URL to a non-relative URL"
    };

    /// The given reason and explanation (empty when null).
    DIURLE(reason r, const char* file, int line, const char* explanation);
    DIURLE(const DIURLE& other);
    DIURLE& operator=(const DIURLE& other);
    ~DIURLE() override;

    int Reason() const override;
    /// Sets the reason; the explanation becomes its default text.
    virtual void Reason(reason r);
    using DIE::Reason;

private:
    /// The text of invalid_url or not_relative; null for any other reason.
    const char* DefaultExplanation() override;
};
