#pragma once
#include <cerrno>
#include <functional>
#include <vector>

#include "framework/Files.h"

// Installs a fault hook into the atomic writers for its lifetime and records every step they take.
// The rule sees each step with its number (from 0) and returns the errno value to fail it with, or
// 0 to let it go ahead.
class CFileFaults {
public:
    using Rule = std::function<int(FileStep step, int number)>;

    explicit CFileFaults(Rule rule) : m_rule(std::move(rule))
    {
        SetFileFaultHook([this](FileStep step) {
            const int number = static_cast<int>(m_steps.size());
            m_steps.push_back(step);
            const int error = m_rule ? m_rule(step, number) : 0;
            if (error != 0)
                m_failed.push_back(step);
            return error;
        });
    }
    ~CFileFaults() { SetFileFaultHook(nullptr); }
    CFileFaults(const CFileFaults&) = delete;
    CFileFaults& operator=(const CFileFaults&) = delete;

    // Counts the steps and fails none.
    static Rule None() { return nullptr; }
    // Fails the step with this number.
    static Rule At(int failAt, int error = EIO)
    {
        return [failAt, error](FileStep, int number) { return number == failAt ? error : 0; };
    }
    // Fails every step of one kind.
    static Rule Every(FileStep kind, int error = EIO)
    {
        return [kind, error](FileStep step, int) { return step == kind ? error : 0; };
    }

    const std::vector<FileStep>& Steps() const { return m_steps; }
    const std::vector<FileStep>& Failed() const { return m_failed; }

private:
    Rule m_rule;
    std::vector<FileStep> m_steps;
    std::vector<FileStep> m_failed;
};

inline const char* FileStepName(FileStep step)
{
    switch (step) {
    case FileStep::CreateUnnamed: return "CreateUnnamed";
    case FileStep::CreateNamed: return "CreateNamed";
    case FileStep::Write: return "Write";
    case FileStep::Seek: return "Seek";
    case FileStep::Tell: return "Tell";
    case FileStep::Read: return "Read";
    case FileStep::Flush: return "Flush";
    case FileStep::Sync: return "Sync";
    case FileStep::Close: return "Close";
    case FileStep::Place: return "Place";
    }
    return "?";
}
