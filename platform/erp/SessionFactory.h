#pragma once
// Sessions that a database component opens from its own parameters go to the stand-in server:
// "SERVER NAME" is the ERP database file, "USER NAME" and "PASSWORD" log on (the password is
// checked). The host program and tests install it once.
namespace erp {

void InstallSessionFactory();

}  // namespace erp
