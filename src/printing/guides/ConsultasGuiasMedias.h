#pragma once
// The report queries two medium transit guides put in place of the host's: one row per printed
// item line of the orders under key 0 of the scratch key list, the header values on every row.
#include <span>

// Pellucar: rows in product order, NOTAS the invoice (or "first a last") of the whole result.
extern const char* const kConsultaGuiaPellucar;
// Orvelane: rows invoice by invoice (NOTAS the row's invoice), then in product order.
extern const std::span<const char* const> kConsultaGuiaOrvelane;
