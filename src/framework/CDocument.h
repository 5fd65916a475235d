#pragma once
#include <functional>
#include <map>
#include <string>

// Qt-free base of every document: the modified flag, the path it was opened from or saved as,
// and its title. The shell's document manager drives the virtual steps; the document class
// fills them in.
class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Default new-document step: empties the document, clears the path and the modified flag.
    [[nodiscard]] virtual bool OnNewDocument();
    [[nodiscard]] virtual bool OnOpenDocument(const std::string& path);
    [[nodiscard]] virtual bool OnSaveDocument(const std::string& path);
    virtual void DeleteContents();

    virtual bool IsModified() const;
    virtual void SetModifiedFlag(bool modified = true);

    // Called after each change of the modified flag, so that windows can show it. The returned
    // id removes the observer again; an observer must be removed before it goes away.
    using ModifiedObserver = std::function<void(bool modified)>;
    int AddModifiedObserver(ModifiedObserver observer);
    void RemoveModifiedObserver(int id);

    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path) { m_pathName = path; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }

private:
    bool m_modified = false;
    std::map<int, ModifiedObserver> m_modifiedObservers;
    int m_nextObserverId = 1;
    std::string m_pathName;
    std::string m_title;
};
