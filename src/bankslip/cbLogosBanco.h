#pragma once
// Bank logos on the slips. No licensed logo picture is shipped: each logo image holds a drawn
// placeholder with the bank's name (LogoBanco in cbBoleto5.h).
#include <string>
#include <vector>

struct TLogoBanco {
  const char* codigo;
  // The image names on the delivery receipt, payer's receipt, registration slip and
  // compensation slip of the general layout; "" where the band has none.
  const char* imagens[4];
};

// The banks with logos on the general layout, in the layout's order.
const std::vector<TLogoBanco>& LogosBanco();
const TLogoBanco* LogoDoBanco(const std::string& codigo3);
// The name a placeholder logo shows: the bank module's name, else "Banco " and the code.
std::string NomeLogoBanco(const std::string& codigo3);
