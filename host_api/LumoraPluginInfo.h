// The record a plugin gives its host: names, version, icons.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

struct LumoraPluginInfo {
  std::string display_name;
  std::string summary;
  std::string version_text;
  std::string commit_id;
  std::string project_url;
  QImage icon_image;
  std::int32_t host_option = 0;
  std::string short_label;
  std::string short_label_2;
  QImage icon_image_2;
};
