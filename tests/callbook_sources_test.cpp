// The callbook's run from its sources, as the weekly service runs it, on
// a Fetcher played by the test: what is fetched to PATH.new, checked by the
// compile, taken or refused with the old file kept, and what the run
// keeps for velmod's page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "ordwin/callbook_sources.h"
#include "ordwin/compile_station_list.h"
#include "ordwin/exit_status.h"
#include "ordwin/fetch_state.h"
#include "qthfile/station_record.h"
#include "station_folder/callbook_run.h"
#include "tests/temp_folder.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// n station lines, calls OZ1AA, OZ1AB, ...
std::string Stations(int n, const std::string& town = "Odense") {
  std::string lines;
  for (int i = 0; i < n; ++i) {
    lines += "Name " + std::to_string(i) + ";;;;;" + town + ";;;;;OZ1A" + std::string(1, static_cast<char>('A' + i)) +
             ";;\n";
  }
  return lines;
}

// Each test sets the server's reply with Publish or next_, calls RunCallbook, then checks the exit
// status, the files on disk, said_ and the run record. The fetch, the clock and the output are
// played, but the compile hook runs the real CompileStationList, so station counts come from a
// real file.
class CallbookRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = folder_ / "club.txt";
    WriteFile(folder_ / "sources", "list https://lists.example/club.txt club.txt\n");
    settings_ = {folder_ / "sources", folder_ / "qth.dat", true, true, false, false, false, {}};
    // Writes request.to only for Downloaded, so a Failed or Unchanged reply leaves no download
    // behind, and keeps each request for the test to look at. The request's validators are ignored
    // here: next_ alone decides the outcome.
    hooks_.fetch = [this](const ordwin::FetchRequest& request) {
      requests_.push_back(request);
      ordwin::FetchResponse response = next_;
      if (response.result == ordwin::FetchResponse::Result::Downloaded) {
        WriteFile(request.to, published_);
        response.bytes = published_.size();
      }
      return response;
    };
    hooks_.compile = [this](const std::string& list, std::string* failure) {
      const auto compiled = ordwin::CompileStationList(list, settings_.output);
      if (!compiled && failure) *failure = compiled.error().message();
      return compiled ? ordwin::ExitConverted : ordwin::ExitFileProblem;
    };
    // Text piles up over all runs of a test, so clear said_ before a run whose words an earlier
    // run may already have said.
    hooks_.say = [this](const std::string& line) { said_ += line + "\n"; };
    hooks_.now = [] { return std::int64_t{1798761600}; };  // 2027-01-01
  }
  // The server publishes text with these validators.
  void Publish(const std::string& text, const std::string& etag) {
    published_ = text;
    // The file date is one day before the Last-Modified text, so a test can tell which one a
    // report used: "unchanged since Fri, 01 Jan 2027" quotes the text, "(of 2026-12-31)" comes
    // from the date. The closing 0 is the byte count, filled in by the fetch hook.
    next_ = {ordwin::FetchResponse::Result::Downloaded, "", etag, "Fri, 01 Jan 2027 00:00:00 GMT", "text/plain",
             1798761600 - 86400, 0};
  }
  // Counts by file size, so a partial record at the end would go unseen; -1 tells a missing
  // callbook from an empty one, which gives 0.
  std::int64_t Records() const {
    struct stat st {};
    return ::stat(settings_.output.c_str(), &st) == 0 ? st.st_size / qthfile::StationRecordSize : -1;
  }
  station_folder::CallbookRun Run() const {
    return station_folder::ParseCallbookRun(ReadFile(station_folder::CallbookRunPath(settings_.output)));
  }

  TempFolder folder_;
  std::string list_;
  ordwin::CallbookSettings settings_;
  ordwin::CallbookHooks hooks_;
  std::vector<ordwin::FetchRequest> requests_;
  std::string published_, said_;
  ordwin::FetchResponse next_;
};

TEST(FetchedLists, DownloadsAreNamedToBeReadAsTheirList) {
  EXPECT_EQ(ordwin::DownloadPath("/v/l_amat.zip"), "/v/l_amat.new.zip");
  EXPECT_EQ(ordwin::RefusedPath("/v/amateur_delim.txt"), "/v/amateur_delim.refused.txt");
  // A dot in a folder's name, or one that begins the file name, starts no extension, so .new goes
  // at the very end.
  EXPECT_EQ(ordwin::DownloadPath("/v.d/club"), "/v.d/club.new");
  EXPECT_EQ(ordwin::DownloadPath("/v/.club"), "/v/.club.new");
}

// A list fetched, checked and taken; the next week's request is
// conditional on what was taken, and an unchanged list downloads nothing.
TEST_F(CallbookRunTest, FetchedCheckedTakenThenUnchanged) {
  Publish(Stations(4), "\"w1\"");
  ASSERT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitConverted) << said_;
  EXPECT_EQ(Records(), 4);
  EXPECT_EQ(ReadFile(list_), Stations(4));
  EXPECT_FALSE(Exists(ordwin::DownloadPath(list_)));
  struct stat st {};
  ASSERT_EQ(::stat(list_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1798761600 - 86400) << "dated as the server dated it";
  auto run = Run();
  EXPECT_TRUE(run.compiled);
  EXPECT_EQ(run.said, "4 stations from 1 source");
  ASSERT_EQ(run.sources.size(), 1u);
  EXPECT_EQ(run.sources[0].fetch, "downloaded");
  EXPECT_EQ(run.sources[0].download, "taken");
  EXPECT_EQ(run.sources[0].url, "https://lists.example/club.txt");

  // This reply carries no validators of its own, so the date in the report below must come from
  // what the first run kept.
  next_ = {ordwin::FetchResponse::Result::Unchanged, "", "", "", "", 0, 0};
  ASSERT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitConverted) << said_;
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[1].etag, "\"w1\"");
  EXPECT_EQ(requests_[1].last_modified, "Fri, 01 Jan 2027 00:00:00 GMT");
  EXPECT_NE(said_.find("list https://lists.example/club.txt: unchanged since Fri, 01 Jan 2027 00:00:00 GMT; " + list_ +
                       " is kept"),
            std::string::npos)
      << said_;
  EXPECT_EQ(Run().sources[0].fetch, "unchanged");
}

// A failed fetch, a download that is no list, one far smaller than the
// last: each keeps the old file and the callbook, says which source, what
// failed and that the old one is kept; --allow-fewer takes the smaller one.
TEST_F(CallbookRunTest, WhatFailsKeepsTheOldFile) {
  Publish(Stations(6), "\"w1\"");
  ASSERT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitConverted) << said_;
  const std::string callbook = ReadFile(settings_.output);

  // Nothing is written to the download path here; the date in the expected line is the old file's,
  // 1798761600 - 86400 being 2026-12-31.
  next_ = {ordwin::FetchResponse::Result::Failed, "cut short: 100 of 200 bytes came", "", "", "", 0, 0};
  EXPECT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitFetchFailed);
  EXPECT_NE(said_.find("list https://lists.example/club.txt: failed: cut short: 100 of 200 bytes came; " + list_ +
                       " (of 2026-12-31) is kept"),
            std::string::npos)
      << said_;
  EXPECT_EQ(ReadFile(list_), Stations(6));
  EXPECT_EQ(ReadFile(settings_.output), callbook);
  EXPECT_EQ(Run().sources[0].fetch_said, "cut short: 100 of 200 bytes came");

  Publish("<!DOCTYPE html><html>Please log in</html>\n", "\"portal\"");
  // Set after Publish, which puts text/plain back in next_ on each call.
  next_.content_type = "text/html; charset=utf-8";
  EXPECT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitFetchFailed);
  EXPECT_NE(said_.find("failed: the server sent text/html, not the list"), std::string::npos) << said_;
  EXPECT_FALSE(Exists(ordwin::DownloadPath(list_)));
  EXPECT_EQ(ReadFile(settings_.output), callbook);

  // Half of 6 is 3 and 2 is below it, so the download is set aside under its .refused name, while
  // the compile goes on with the old list and still yields 6 records.
  Publish(Stations(2), "\"w2\"");
  said_.clear();
  EXPECT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitFetchFailed);
  EXPECT_NE(said_.find("the download " + ordwin::DownloadPath(list_) + " is refused: holds 2 stations where the last held 6, fewer "
                       "than half (--allow-fewer takes it); " + list_ + " is compiled in its place"),
            std::string::npos)
      << said_;
  EXPECT_EQ(ReadFile(ordwin::RefusedPath(list_)), Stations(2));
  EXPECT_EQ(ReadFile(list_), Stations(6));
  EXPECT_EQ(Records(), 6);
  EXPECT_EQ(Run().sources[0].download, "refused");

  Publish(Stations(2), "\"w3\"");
  settings_.allow_fewer = true;
  EXPECT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitConverted) << said_;
  EXPECT_EQ(Records(), 2);
  EXPECT_EQ(ReadFile(list_), Stations(2));
}

// A callbook that would hold none, or fewer than half the stations of the
// one it replaces, is refused, whatever the sources are: the old stays.
TEST_F(CallbookRunTest, AFarSmallerCallbookIsRefused) {
  // With no address in the line and fetching off, the list is read from disk as the test writes
  // it, so a refusal here ends in ExitFileProblem, not ExitFetchFailed.
  WriteFile(folder_ / "sources", "list club.txt\n");
  settings_.fetch = false;
  WriteFile(list_, Stations(5));
  ASSERT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitConverted) << said_;
  // First none, then 2 where half of 5 is 2.5; both passes compare with the same 5, since a
  // refusal leaves the old callbook in place.
  for (const std::string& smaller : {std::string(), Stations(2)}) {
    WriteFile(list_, smaller);
    said_.clear();
    EXPECT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitFileProblem);
    EXPECT_NE(said_.find(settings_.output + ": the new callbook holds "), std::string::npos) << said_;
    EXPECT_NE(said_.find("the old one is kept (if that is meant: --allow-fewer)"), std::string::npos) << said_;
    EXPECT_EQ(Records(), 5);
    EXPECT_FALSE(Run().compiled);
  }
  // The list still holds the 2 stations of the loop's last pass, so this run compiles the very
  // input just refused.
  settings_.allow_fewer = true;
  EXPECT_EQ(ordwin::RunCallbook(settings_, hooks_), ordwin::ExitConverted) << said_;
  EXPECT_EQ(Records(), 2);
}

TEST(FetchedLists, WhatIsNoListIsToldAtOnce) {
  const ordwin::Source zip{1, "fcc-uls", "https://x/l_amat.zip", "/v/l_amat.zip", "", ','};
  const ordwin::Source text{1, "ised", "https://x/amateur_delim.txt", "/v/amateur_delim.txt", "", ','};
  const std::string pk("PK\x03\x04rest", 8);
  // An empty why means the download passes. The type counts as well as the bytes: zip bytes sent
  // as text/plain are refused, while a missing type leaves it to the bytes. The HTML check looks
  // past a byte order mark, leading spaces and letter case.
  const struct {
    const ordwin::Source& source;
    std::string type, bytes, why;
  } cases[] = {
      {zip, "application/zip", pk, ""},
      {zip, "", pk, ""},
      {zip, "application/octet-stream", "<html>", "what the server sent is no zip file"},
      {zip, "text/plain", pk, "the server sent text/plain, not the list"},
      {zip, "text/html; charset=UTF-8", "<html>", "the server sent text/html, not the list"},
      {text, "text/plain", "callsign;first_name\r\n", ""},
      {text, "", "\xEF\xBB\xBF  <!DOCTYPE HTML>", "what the server sent is an HTML page, not the list"},
      {text, "application/xhtml+xml", "x", "the server sent application/xhtml+xml, not the list"},
  };
  for (const auto& c : cases) {
    const auto why = ordwin::NotAList(c.source, c.type, c.bytes);
    // Only the start is compared, so the reason may say more; but an empty expected text matches
    // any start, hence the second check that both are empty or neither is.
    EXPECT_EQ(why.substr(0, c.why.size()), c.why) << c.type << " " << c.bytes;
    EXPECT_EQ(why.empty(), c.why.empty()) << c.type;
  }
}

}  // namespace
