#pragma once
// The headers of the printing routines the entry points hand over to (one include per unit).
