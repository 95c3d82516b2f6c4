// DIStringComponents is a string with a fixed-size table of component
// ranges. Component i is a run of the string (start position and length) or
// absent (start RW_NPOS). Callers read a component as a NUL-terminated text
// and edit one component at a time; an edit moves every later component, so
// the table stays true without re-parsing. DIURL gives the components fixed
// meanings; any string with a fixed set of parts can use the class.
//
// Absent and empty differ: an absent component has no text (Value is null)
// and cannot be edited; an empty one has length 0 (IsNull is 1 for both).
//
// The table is expected to hold the invariant that Validate checks: present
// components lie in index order, do not overlap and lie inside the text.
// The setters do not enforce it; the edits assume it.
//
// Value hands out pointers into a cache of component copies. A pointer stays
// valid until Value makes a new copy, Modify edits a component that has a
// copy, or Reset, String(text), assignment or destruction. Start, Length and
// Set do not refresh a copy already made.
//
// A table is three unsigned words per component, and its size in bytes
// must fit in an unsigned: a count above 357,913,941 throws std::length_error,
// and one whose table cannot be allocated std::bad_alloc. Either is thrown
// before anything is allocated or changed (constructors, Initialize, copy
// and assignment alike).
//
// An index at or above Components() throws DIE (reason 0, "Index out of
// range") before anything changes. An object is used by one thread at a
// time: even Value changes the cache.
#pragma once

#include "di/DIE.h"
#include "di/DIExport.h"
#include "di/RWCString.h"

class DI_API DIStringComponents {
public:
    /// The kinds of edit; any other value acts as prepend (the type is
    /// int-sized so every value is one the enumeration can hold).
    enum modify_action : int {
        append,  ///< after the component's last character
        prepend, ///< before its first character
        replace  ///< instead of its characters
    };

    /// Empty text, no components.
    DIStringComponents();
    /// Empty text and components absent components.
    explicit DIStringComponents(unsigned components);
    /// The given text and components absent components; nothing is validated.
    DIStringComponents(const RWCString& text, unsigned components);
    /// Copies text, cache and the whole table; pointers the source handed
    /// out stay valid.
    DIStringComponents(const DIStringComponents& other);
    DIStringComponents& operator=(const DIStringComponents& other);
    /// Frees the table.
    virtual ~DIStringComponents();

    /// The number of components.
    unsigned Components() const;
    /// Makes the table hold components rows, every one absent with no copy.
    /// The text is kept.
    void Initialize(unsigned components);
    /// Empties the text and the cache and makes every component absent;
    /// the count stays.
    void Reset();
    /// The text itself; changes made through it do not touch the table.
    RWCString& String();
    /// A copy of the text.
    RWCString String() const;
    /// Installs text and drops every copy, keeps the table, then Validate().
    /// Throws DIE (reason 0) when the table does not fit: the new text and
    /// the dropped copies remain.
    void String(const RWCString& text);
    /// Throws DIE (reason 0, no explanation) unless the present components
    /// lie in index order, do not overlap and lie inside the text.
    void Validate() const;

    /// The component's start (RW_NPOS when absent).
    unsigned Start(unsigned index) const;
    /// Writes the start only: nothing moves, nothing is validated.
    void Start(unsigned index, unsigned start);
    /// The component's length.
    unsigned Length(unsigned index) const;
    /// Writes the length only.
    void Length(unsigned index, unsigned length);
    /// Writes start and length only.
    void Set(unsigned index, unsigned start, unsigned length);
    /// 1 when the component's length is 0 (absent or empty).
    int IsNull(unsigned index) const;
    /// Null for an absent component, else its NUL-terminated copy (made on
    /// first request from the characters of the text that exist).
    const char* Value(unsigned index) const;

    /// Edits a present component and moves every later present one by the
    /// change of length. data may hold NULs (length counts them); null data
    /// is no characters. Throws DIE (reason 0) for an absent component,
    /// changing nothing.
    void Modify(unsigned index, modify_action action, const char* data, unsigned length);
    void Modify(unsigned index, modify_action action, const RWCString& text);

    /// Modify with append, prepend and replace.
    virtual void Append(unsigned index, const char* data, unsigned length);
    virtual void Prepend(unsigned index, const char* data, unsigned length);
    virtual void Replace(unsigned index, const char* data, unsigned length);
    /// Modify directly with the string's characters (not through the slots above).
    void Append(unsigned index, const RWCString& text);
    void Prepend(unsigned index, const RWCString& text);
    void Replace(unsigned index, const RWCString& text);

private:
    /// Keeps the block when the count is unchanged, else takes a new one
    /// (contents unset). Returns the block's size in bytes.
    unsigned Allocate(unsigned components);
    /// Allocate(other's count), then copies other's whole block.
    void Initialize(const DIStringComponents& other);
    /// The cache lookup behind Value, for a present component.
    const char* GetValue(unsigned index) const;
    /// 1 when the component has a copy in the cache.
    int ComponentExists(unsigned index) const;
    /// The number of characters of the copy at offset in the cache.
    unsigned CopyLength(unsigned offset) const;
    /// Throws DIE (reason 0) unless index < Components().
    void CheckIndex(unsigned index) const;

    unsigned* LengthColumn() const { return table_; }
    unsigned* OffsetColumn() const { return table_ + count_; }
    unsigned* StartColumn() const { return table_ + 2 * count_; }

    unsigned count_;
    mutable RWCString cache_;
    RWCString text_;
    unsigned* table_;
};
