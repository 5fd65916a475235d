/*
 * Runs CObjectIndex::Build on a worker thread and brings progress and the result back by queued
 * calls, so that m_index and m_generation are used on the loader's own thread alone. Each Start
 * first ends the scan before it, then takes a new generation number. A queued call that carries an
 * older number is dropped.
 */
#include "shell/CObjectIndexLoader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <string>
#include <vector>

#include "checks/ObjectIndex.h"

CObjectIndexLoader::CObjectIndexLoader(QObject* parent) : QObject(parent) {}

CObjectIndexLoader::~CObjectIndexLoader() { Stop(); }

// Blocks until the worker has returned. Without a thread it leaves at once, before m_cancel, which
// may still be null.
void CObjectIndexLoader::Stop()
{
    if (!m_thread)
        return;
    m_cancel->store(true);
    // The scan stops at its next file; what it posts afterwards finds a newer generation.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void CObjectIndexLoader::Start(const QStringList& folders)
{
    Stop();
    std::vector<std::string> paths;
    for (const QString& folder : folders)
        paths.push_back(folder.toStdString());
    const unsigned generation = ++m_generation;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    // The worker shares ownership of its flag, so replacing m_cancel for a later scan does not
    // affect it.
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    QPointer<CObjectIndexLoader> self(this);
    m_thread = QThread::create([self, paths, cancel, generation] {
        auto report = [self, generation](size_t done, size_t total) {
            QMetaObject::invokeMethod(
                self,
                [self, generation, done, total] {
                    if (self && self->m_generation == generation)
                        emit self->Progress(done, total);
                },
                Qt::QueuedConnection);
        };
        std::shared_ptr<const CObjectIndex> index = CObjectIndex::Build(paths, report, cancel.get());
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            self,
            [self, generation, index] {
                if (self)
                    self->OnScanned(generation, index);
            },
            Qt::QueuedConnection);
    });
    m_thread->start(QThread::LowPriority);
}

void CObjectIndexLoader::OnScanned(unsigned generation, std::shared_ptr<const CObjectIndex> index)
{
    // Scan 1 may have queued its result just before Start began scan 2. Then 1 != 2, and m_thread
    // already belongs to scan 2.
    if (generation != m_generation)
        return;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    // A null result keeps the index in use, yet Finished is still emitted.
    if (index)
        m_index = std::move(index);
    emit Finished();
}

bool CObjectIndexLoader::WaitForIndex(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // OnScanned arrives as an event, so events must be processed here or m_thread would stay set.
    while (m_thread && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_thread == nullptr;
}
