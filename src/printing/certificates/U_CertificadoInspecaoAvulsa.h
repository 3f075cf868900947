#pragma once
// The shared routine of the host's stand-alone certificate window.
#include <string>

class TF_CertificadoInspecaoAvulsa;

// As RemoveQuebrasLinha, for texts of the stand-alone window.
std::string RemoveQuebrasLinhaAvulsa(TF_CertificadoInspecaoAvulsa** janela, const std::string& texto);
