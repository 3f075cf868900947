#pragma once
// The transit guides the host prints from its certificate window, and the job settings of the
// clients' forms that need a longer or wider job than the window's design (RDprint1: 44 lines,
// 136 columns; RDprint2: 50 lines, 92 columns).
#include <string>
#include <vector>

class TF_CertificadoInspecao;

namespace host {

const std::vector<std::string>& GuideEntryPoints();
bool IsGuide(const std::string& entryPoint);
// The entry points whose form has a job size of its own (ApplyGuideForm).
std::vector<std::string> SizedFormEntryPoints();
// Sets the client's job size on the job its guide prints on (RDprint1, or RDprint2 for the medium
// guides) after the design settings were restored; nothing for the forms that fit the design.
void ApplyGuideForm(TF_CertificadoInspecao& window, const std::string& entryPoint);

}  // namespace host
