// What needs the operator in the callbook: one velmo cannot answer from,
// the last run of its sources failed, stopped or overdue, a source whose
// fetch failed or whose download was refused, a source too old. What the
// run kept says since when: its end, its start, when the next was due, the
// fetch.
#include <cctype>

#include "velmod/page/status_board.h"
#include "velmod/page/status_problems.h"

namespace velmod {
namespace {

// Both callers splice this into the middle of a sentence, so it starts in lower case and carries
// no full stop of its own.
const std::string kCompile = "compile it again with ordwin as velmod's user (sudo -u velmo ordwin -o "
                             "rcommand/qth.dat LIST, or sudo systemctl start velmo-callbook)";
const std::string kJournal = "sudo journalctl -u velmo-callbook -u velmo-callbook-fetch";

// Judges two things apart, how the last run came out and whether the next is late, so one run can
// add two problems. With no run recorded it adds none, since there are no times to judge by.
void RunProblems(const CallbookRunView& run, std::vector<Problem>& problems) {
  if (!run.recorded) return;
  // MergeCallbookRun sets stopped only for a run that has not ended, so these two branches never
  // compete. A run still under way within its time limit matches neither and is no problem.
  if (run.ended_run && !run.compiled) {
    problems.push_back({"callbook_run_failed", "velmo-callbook",
                        "The last run of the callbook's sources (velmo-callbook) failed: " + run.said +
                            "; the callbook as it was is kept",
                        "Read what it said (" + kJournal + "), mend that, then run it again: sudo systemctl start "
                        "velmo-callbook.",
                        run.ended});
  } else if (run.stopped) {
    problems.push_back({"callbook_run_failed", "velmo-callbook",
                        "The last run of the callbook's sources (velmo-callbook) started and never ended; the "
                        "callbook as it was is kept",
                        "See whether it was stopped or killed (" + kJournal + "; systemctl status velmo-callbook), "
                        "then run it again: sudo systemctl start velmo-callbook.",
                        run.started});
  }
  // The time given is when the run was due, not when it became overdue. A run begun on the 1st was
  // due on the 8th and counts as overdue from the 9th, hence the 8 days in the text.
  if (run.overdue) {
    problems.push_back({"callbook_run_overdue", "velmo-callbook.timer",
                        "The weekly run of the callbook's sources is overdue: the last began more than 8 days ago",
                        "Switch its timer on: sudo systemctl enable --now velmo-callbook.timer (systemctl "
                        "list-timers velmo-callbook.timer says when it runs next).",
                        run.next});
  }
}

// Adds at most two problems for one source: one for its fetch or download, and one for its age.
// Both carry the source's path, so only the first field tells them apart.
void SourceProblems(const CallbookView& book, std::vector<Problem>& problems) {
  for (const auto& source : book.sources) {
    // A failed fetch is looked at first and hides a refused download, so one source never gives
    // two problems with the same id and path.
    if (source.fetch == "failed") {
      problems.push_back({"callbook_source_failed", source.path,
                          "The callbook's source " + source.kind + " " + source.url + " could not be fetched: " +
                              source.fetch_said + "; its old file " + source.path + " is kept",
                          "Check this computer's network and that the list is still published at " + source.url +
                              " (" + kJournal + "); the weekly run tries again, or now: sudo systemctl start "
                              "velmo-callbook.",
                          source.fetched});
    } else if (source.download == "refused") {
      // The download has no time of its own in the view, so the problem dates from the fetch that
      // brought it.
      problems.push_back({"callbook_source_failed", source.path,
                          "The callbook's source " + source.kind + " " + source.url + " was downloaded but not "
                              "taken: " + source.download_said + "; its old file " + source.path + " is kept",
                          "Its publisher's list did not pass the check (a list cut short, or of another layout): "
                          "look at it (" + kJournal + "); the weekly run takes a whole one, or now: sudo systemctl "
                          "start velmo-callbook.",
                          source.fetched});
    }
    if (!source.stale) continue;
    // The fallback text also guarantees that fix has a first character for the next step to
    // change.
    std::string fix = source.fix.empty() ? "fetch the source anew, then compile the callbook (sudo systemctl start "
                                           "velmo-callbook, or ordwin --sources)"
                                         : source.fix;
    // The words come in lower case because the page's table sets them after a colon; here they
    // open a sentence: "its last fetch failed" becomes "Its last fetch failed". The cast to
    // unsigned char is needed because toupper is undefined for negative values other than EOF.
    fix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(fix[0])));
    // No time is passed here, unlike the problems above: the text itself gives the source's date.
    problems.push_back({"callbook_stale", source.path,
                        "The callbook's source " + source.kind + " " + source.path + " is from " +
                            (source.date.empty() ? "an unknown date" : source.date) + ", older than " +
                            std::to_string(book.max_age_days) + " days",
                        fix + ". VELMOD_CALLBOOK_MAX_AGE_DAYS sets the age allowed."});
  }
}

}  // namespace

// Lists the callbook file's own problem first, then the run's, then the sources'. The later two
// are added whatever state the file is in, so a missing callbook can stand beside the failed run
// that explains it.
std::vector<Problem> CallbookProblems(const CallbookView& book) {
  std::vector<Problem> problems;
  // A file that cannot be used is reported before its count is looked at, because entries is
  // worked out from the size alone and says nothing about whether the file can be read.
  if (!book.problem.empty()) {
    problems.push_back({"callbook_failed", "rcommand/qth.dat", book.problem,
                        "No question is taken until it is mended: make it readable by velmod's user (sudo chmod 644 "
                        "rcommand/qth.dat in the station folder), or " + kCompile + "."});
  } else if (!book.exists || book.entries == 0) {
    // Missing and empty share an id and a remedy, since both leave every question with the same
    // answer; only the wording differs.
    problems.push_back({"callbook_failed", "rcommand/qth.dat",
                        book.exists ? "The callbook rcommand/qth.dat is empty: every question is answered \"Not in "
                                      "the list.\""
                                    : "No callbook: rcommand/qth.dat is missing: every question is answered \"Not in "
                                      "the list.\"",
                        "Put the station list in place and " + kCompile + "."});
  }
  RunProblems(book.run, problems);
  SourceProblems(book, problems);
  return problems;
}

}  // namespace velmod
