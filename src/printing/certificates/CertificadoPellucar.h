#pragma once
// The Pellucar form (items on lines 11 to 22, twelve a page; footer block on lines 24 to 34) and
// the three certificates printed on it; each plant's differences are in its table.
#include <string>
#include <vector>

class TF_CertificadoInspecao;

namespace pellucar {

enum class Planta { Pellucar, PellucarNorte, Orvelane };
void Imprime(TF_CertificadoInspecao** janela, Planta planta);

// The certificate query of PellucarNorte and of Orvelane: one row per product group of each
// invoice of the orders under key 0, ordered by invoice and product code.
std::vector<std::string> ConsultaCertificado(Planta planta);

}  // namespace pellucar
