// The host's lists of printing entry points (the certificate window's, the guides', the stand-alone
// window's and the forms with a job size of their own) agree with the library's export table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CertificateWindow.h"
#include "GuideForms.h"
#include "StandAlonePrint.h"

namespace {

struct Exported {
  std::string name;
  std::string routine;
  std::string window;
};

const std::vector<Exported>& ExportTable() {
  static const std::vector<Exported> table = {
#define KB_PRINTING_ENTRY(name, routine, window) {#name, #routine, #window},
#include "host/PrintingEntryPoints.def"
#undef KB_PRINTING_ENTRY
  };
  return table;
}

std::set<std::string> Exports(const std::string& window) {
  std::set<std::string> names;
  for (const Exported& e : ExportTable())
    if (e.window == window) names.insert(e.name);
  return names;
}

std::set<std::string> Unique(const std::vector<std::string>& list, const char* what) {
  std::set<std::string> names(list.begin(), list.end());
  EXPECT_EQ(names.size(), list.size()) << what << " lists an entry point twice";
  return names;
}

}  // namespace

TEST(EntryPointLists, TheHostOffersEveryExportedRoutineOnceInTheWindowOfItsClass) {
  std::set<std::string> window = Unique(host::CertificateEntryPoints(), "the certificate window");
  for (const std::string& g : Unique(host::GuideEntryPoints(), "the guide list")) {
    EXPECT_FALSE(window.count(g)) << g << " is offered as a certificate and as a guide";
    window.insert(g);
  }
  EXPECT_EQ(window, Exports("TF_CertificadoInspecao"));
  EXPECT_EQ(Unique(host::StandAloneEntryPoints(), "the stand-alone window"),
            Exports("TF_CertificadoInspecaoAvulsa"));
}

TEST(EntryPointLists, GuidesAndSizedFormsNameExportedRoutines) {
  const std::set<std::string> all = [] {
    std::set<std::string> names;
    for (const Exported& e : ExportTable()) names.insert(e.name);
    return names;
  }();
  EXPECT_EQ(all.size(), ExportTable().size()) << "the export table lists an entry point twice";
  std::set<std::string> guides;
  for (const Exported& e : ExportTable())
    if (e.window == "TF_CertificadoInspecao" && e.routine.rfind("ImprimeGuiaTransito", 0) == 0)
      guides.insert(e.name);
  EXPECT_EQ(std::set<std::string>(host::GuideEntryPoints().begin(), host::GuideEntryPoints().end()), guides);
  for (const std::string& e : Unique(host::SizedFormEntryPoints(), "the job sizes"))
    EXPECT_TRUE(all.count(e)) << e << " has a job size but is not exported";
}
