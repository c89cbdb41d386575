#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why a call on the database gave nothing: the engine's own words. Windows put them under a
// message of their own.
struct DbFailure {
    QString error;
};

// What a call on the database gave: a value, or a failure.
template <typename T> class [[nodiscard]] DbResult
{
public:
    DbResult(T value) : m_value(std::move(value)) {}
    DbResult(DbFailure failure) : m_error(std::move(failure.error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // The engine's words; empty when the call succeeded.
    QString error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

// A call that gives nothing but its success.
struct Done {
};
using DbStatus = DbResult<Done>;
