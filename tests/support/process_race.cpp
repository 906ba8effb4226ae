/*
 * Forks the children, holds them at a shared pipe and releases them together by closing its write
 * end. Each child reports through a pipe of its own, which the parent reads to the end before
 * reaping it, so outcomes keep the order of the forks.
 */
#include "tests/support/process_race.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <exception>

#include "store/core/database.hpp"

namespace orvessa::testing {

std::vector<std::string> race_in_processes(const std::string& db_path, int count,
                                           const std::function<void(Database&)>& body) {
    int barrier[2];
    if (pipe(barrier) != 0) return {};
    std::vector<pid_t> children;
    std::vector<int> results;
    for (int i = 0; i < count; ++i) {
        int result[2];
        if (pipe(result) != 0) break;
        pid_t child = fork();
        if (child < 0) break;
        if (child == 0) {
            // The barrier opens only when no process holds its write end, so each child must drop
            // its inherited copy.
            close(barrier[1]);
            close(result[0]);
            Database till(db_path);
            till.get_connection();
            char go;
            (void)!read(barrier[0], &go, 1);  // returns when the parent closes its end: all start together
            std::string outcome = "ok";
            try {
                body(till);
            } catch (const std::exception& error) {
                outcome = std::string("error:") + error.what();
            }
            (void)!write(result[1], outcome.data(), outcome.size());
            // _exit skips the exit handlers and static destructors inherited from the parent,
            // which still needs what they would clean up.
            _exit(0);
        }
        close(result[1]);
        children.push_back(child);
        results.push_back(result[0]);
    }
    close(barrier[0]);
    close(barrier[1]);
    std::vector<std::string> outcomes;
    for (size_t i = 0; i < children.size(); ++i) {
        std::string text;
        char buffer[512];
        // Ends once the child's write end is closed; a child that died before reporting gives "".
        for (ssize_t n; (n = read(results[i], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        close(results[i]);
        waitpid(children[i], nullptr, 0);
        outcomes.push_back(text);
    }
    return outcomes;
}

}  // namespace orvessa::testing
